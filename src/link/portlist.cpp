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
    for (const QSerialPortInfo &info : ports)
        names << info.systemLocation();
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
