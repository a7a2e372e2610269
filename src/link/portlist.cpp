#include "portlist.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

#include <mutex>

// A Windows device name: "COM" and a number, or the "\\.\" device path of any port.
static bool isWindowsDeviceName(const QString &name)
{
    static const QRegularExpression device(QStringLiteral(R"(^(COM[1-9][0-9]{0,2}|\\\\\.\\[^\\/:*?"<>|]+)$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    return device.match(name).hasMatch();
}

QStringList extraPortsFrom(const QString &raw, QChar separator, bool devicesAreFiles)
{
    QStringList out;
    for (const QString &entry : raw.split(separator, Qt::SkipEmptyParts)) {
        const bool present = devicesAreFiles ? QFileInfo::exists(entry) : isWindowsDeviceName(entry);
        if (present && !out.contains(entry))
            out << entry;
    }
    return out;
}

static QStringList extraPorts()
{
#ifdef Q_OS_WIN
    constexpr bool devicesAreFiles = false;
#else
    constexpr bool devicesAreFiles = true;
#endif
    return extraPortsFrom(qEnvironmentVariable("VEXLO_EXTRA_PORTS"), QDir::listSeparator(),
                          devicesAreFiles);
}

PortEntries availablePorts()
{
    PortEntries entries;
    // The system's list comes from libudev on Linux, which is not safe to enter from two
    // threads at once: the selector lists on the GUI thread while the tick lists for the
    // presence check and the watch for a lost port.
    static std::mutex listing;
    QList<QSerialPortInfo> ports;
    {
        const std::lock_guard<std::mutex> lock(listing);
        ports = QSerialPortInfo::availablePorts();
    }
    // As the system names them to its users: "COM3" on Windows (whose device path
    // "\\\\.\\COM3" nobody recognises), the device file elsewhere ("/dev/ttyUSB0",
    // "/dev/cu.usbserial-1410"). QSerialPort opens either form.
    for (const QSerialPortInfo &info : ports) {
#ifdef Q_OS_WIN
        entries.append({info.portName(), info.serialNumber()});
#else
        entries.append({info.systemLocation(), info.serialNumber()});
#endif
    }
    const QStringList listed = portNames(entries);
    for (const QString &extra : extraPorts()) {
        if (!listed.contains(extra))
            entries.append({extra, QString()});
    }
    return entries;
}

QStringList portNames(const PortEntries &entries)
{
    QStringList names;
    names.reserve(entries.size());
    for (const PortEntry &entry : entries)
        names << entry.name;
    return names;
}

QStringList availablePortNames()
{
    return portNames(availablePorts());
}

bool isPortPresent(const QString &device)
{
    return availablePortNames().contains(device);
}
