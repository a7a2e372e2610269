/*
 * Carries bytes between a pseudo-terminal, which the host opens through a symbolic link, and the
 * simulator's device, holding the host's bytes back to a set byte time. start() opens the
 * descriptors and then hands them to one thread in run(), which delivers host bytes singly by
 * deadline and passes replies back unpaced. stop() wakes and joins that thread before closing
 * anything, and also cleans up after a start() that failed halfway.
 */
#include "pacedline.h"

#include "armsim.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Raw mode keeps the terminal layer from echoing, translating or line-buffering the binary frames.
bool makeRaw(int fd)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

// Resetting the caller's variable to -1 lets stop() run repeatedly, as after an explicit stop and
// again from the destructor, without closing a descriptor twice.
void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Writes all of `size` bytes to a non-blocking descriptor, waiting for room as needed.
bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // A full buffer is waited on for at most 50 ms at a time, then the write is tried
            // again; there is no overall limit.
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 50);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

PacedLine::PacedLine(QString simDevice, QString hostLink, int byteTimeUs)
    : m_simDevice(std::move(simDevice))
    , m_hostLink(std::move(hostLink))
    , m_byteTimeUs(byteTimeUs)
{
}

PacedLine::~PacedLine()
{
    stop();
}

bool PacedLine::start(QString *error)
{
    // The error text is built before stop(), whose own system calls could overwrite errno.
    auto fail = [&](const char *what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        stop();
        return false;
    };
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return fail("pseudo-terminal");
    const char *slaveName = ::ptsname(m_master);
    if (!slaveName)
        return fail("ptsname");
    m_keptSlave = ::open(slaveName, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_keptSlave < 0 || !makeRaw(m_keptSlave))
        return fail("host end");
    // symlink() fails on an existing path, so a link left there is removed first.
    const QByteArray link = QFile::encodeName(m_hostLink);
    ::unlink(link.constData());
    if (::symlink(slaveName, link.constData()) != 0)
        return fail("link");
    m_sim = ::open(QFile::encodeName(m_simDevice).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_sim < 0 || !makeRaw(m_sim))
        return fail("simulator's device");
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail("pipe");
    m_stopping = false;
    // Started last, so the thread finds every descriptor open.
    m_thread = std::thread([this] { run(); });
    return true;
}

void PacedLine::stop()
{
    // Set before the wake byte is written, so the woken thread sees it when it tests the loop
    // condition.
    m_stopping = true;
    if (m_wake[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    ::unlink(QFile::encodeName(m_hostLink).constData());
    closeFd(m_sim);
    closeFd(m_keptSlave);
    closeFd(m_master);
    closeFd(m_wake[0]);
    closeFd(m_wake[1]);
}

void PacedLine::run()
{
    qint64 lineFreeUs = 0;
    bool inFlight = false; // a byte taken from the host's buffer, on the wire until dueUs
    char byte = 0;
    qint64 dueUs = 0;
    while (!m_stopping) {
        const qint64 now = ArmSim::nowUs();
        if (inFlight && now >= dueUs) {
            if (!writeAll(m_sim, &byte, 1))
                return;
            inFlight = false;
            lineFreeUs = dueUs;
            // A byte already waiting goes out right behind the last one, as from a UART's
            // buffer, however late this thread woke.
            if (::read(m_master, &byte, 1) == 1) {
                // Counted from the previous deadline, not from now, so late wake-ups don't add up:
                // with a byte time of 1000 us, a byte due at 5000 but handled at 5300 puts the
                // next at 6000, not 6300.
                dueUs = lineFreeUs + m_byteTimeUs;
                inFlight = true;
                continue;
            }
        }

        // While a byte is in flight the host's end isn't polled for input, so further bytes stay
        // in the kernel's buffer; hang-ups are still reported.
        pollfd fds[3] = {{m_wake[0], POLLIN, 0},
                         {m_master, short(inFlight ? 0 : POLLIN), 0},
                         {m_sim, POLLIN, 0}};
        timespec timeout{};
        // With nothing in flight the wait has no time limit, and the pipe is what lets stop() end
        // it.
        timespec *wait = nullptr;
        if (inFlight) {
            const qint64 left = std::max<qint64>(0, dueUs - ArmSim::nowUs());
            timeout.tv_sec = left / 1000000;
            timeout.tv_nsec = long(left % 1000000) * 1000;
            wait = &timeout;
        }
        const int ready = ::ppoll(fds, 3, wait, nullptr);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready <= 0)
            continue;
        // The simulator gone, or nobody left on the host's end: the line is cut.
        if ((fds[1].revents | fds[2].revents) & (POLLHUP | POLLERR | POLLNVAL))
            return;

        if (fds[1].revents & POLLIN) {
            if (::read(m_master, &byte, 1) == 1) {
                // After an idle spell the byte starts now, not at the long-past time the line came
                // free.
                const qint64 start = std::max(ArmSim::nowUs(), lineFreeUs);
                dueUs = start + m_byteTimeUs;
                inFlight = true;
            }
        }
        if (fds[2].revents & POLLIN) {
            char buf[256];
            const ssize_t n = ::read(m_sim, buf, sizeof buf);
            if (n > 0 && !writeAll(m_master, buf, size_t(n)))
                return;
        }
    }
}
