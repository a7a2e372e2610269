// QtSerialPort alone: the driver is not asked. Used on every system when the link is
// built portable, and wherever the system is not POSIX.
#include "linedriver.h"

namespace linedriver {

std::optional<int> queuedBytes(PortHandle)
{
    return std::nullopt;
}

} // namespace linedriver
