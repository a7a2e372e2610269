// The one place in the program that asks a POSIX serial driver directly. Every other
// file reaches the port through QtSerialPort, so the program builds wherever Qt does.
#include "linedriver.h"

#include <sys/ioctl.h>
#include <termios.h>

namespace linedriver {

std::optional<int> queuedBytes(PortHandle handle)
{
    int queued = 0;
    if (handle < 0)
        return std::nullopt;
    // A device that cannot tell (a pseudo-terminal has no line to drain) holds nothing
    // we could wait for: its bytes are already with the far end.
    if (::ioctl(handle, TIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}

} // namespace linedriver
