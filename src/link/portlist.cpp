#include "portlist.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

static QStringList extraPorts()
{
    QStringList out;
    const QString raw = qEnvironmentVariable("VEXLO_EXTRA_PORTS");
    for (const QString &path : raw.split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
        if (QFileInfo::exists(path) && !out.contains(path))
            out << path;
    }
    return out;
}

QStringList availablePortNames()
{
    QStringList names;
    const auto ports = QSerialPortInfo::availablePorts();
    // As the system names them to its users: "COM3" on Windows (whose device path
    // "\\\\.\\COM3" nobody recognises), the device file elsewhere ("/dev/ttyUSB0",
    // "/dev/cu.usbserial-1410"). QSerialPort opens either form.
    for (const QSerialPortInfo &info : ports) {
#ifdef Q_OS_WIN
        names << info.portName();
#else
        names << info.systemLocation();
#endif
    }
    for (const QString &extra : extraPorts()) {
        if (!names.contains(extra))
            names << extra;
    }
    return names;
}

bool isPortPresent(const QString &device)
{
    return availablePortNames().contains(device);
}
