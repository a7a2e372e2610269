#pragma once

#include <QStringList>

// Device names of the serial ports present, in the system's order, followed by the
// existing paths named in VEXLO_EXTRA_PORTS (a pseudo-terminal, a bridge to a network
// serial server, a bound Bluetooth port), separated by the platform's list separator.
QStringList availablePortNames();

// Whether `device` is still present: listed by the system, or an extra path that exists.
bool isPortPresent(const QString &device);
