#pragma once

#include <QStringList>
#include <QVector>

// A serial port as the system lists it: its device name, and the serial number of the
// device behind it where the system knows one (a USB adapter's), else empty.
struct PortEntry {
    QString name;
    QString serialNumber;

    bool operator==(const PortEntry &o) const
    {
        return name == o.name && serialNumber == o.serialNumber;
    }
};
using PortEntries = QVector<PortEntry>;

// The serial ports present with their serial numbers, in the order and with the names of
// availablePortNames().
PortEntries availablePorts();

// The device names of `entries`, in order.
QStringList portNames(const PortEntries &entries);

// Device names of the serial ports present, in the system's order, followed by the
// devices named in VEXLO_EXTRA_PORTS (a pseudo-terminal, a bridge to a network serial
// server, a bound Bluetooth port), separated by the platform's list separator.
QStringList availablePortNames();

// Whether `device` is still present: listed by the system, or an extra device still there.
bool isPortPresent(const QString &device);

// The entries of a VEXLO_EXTRA_PORTS value that can be offered, each once, in order. Where
// devices are files (`devicesAreFiles`), an entry is offered while its file exists. On
// Windows they are not ("COM5", "\\.\CNCA0"): an entry is offered when it is such a name.
QStringList extraPortsFrom(const QString &raw, QChar separator, bool devicesAreFiles);
