#pragma once

// The host's end of the simulator's line, on plain POSIX calls, so that the simulator is
// checked against hand-written bytes and not against our own serial code.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

class PtyClient
{
public:
    PtyClient() = default;
    ~PtyClient() { close(); }
    PtyClient(const PtyClient &) = delete;
    PtyClient &operator=(const PtyClient &) = delete;

    bool open(const QString &path)
    {
        close();
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            return false;
        termios tio{};
        if (::tcgetattr(m_fd, &tio) != 0)
            return false;
        ::cfmakeraw(&tio);
        return ::tcsetattr(m_fd, TCSANOW, &tio) == 0;
    }

    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    bool write(const QByteArray &bytes)
    {
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    // Writes all of `bytes`, waiting while the line's buffer is full; false on an error or
    // when `timeoutMs` passes first.
    bool writeAll(const QByteArray &bytes, int timeoutMs = 60000)
    {
        QElapsedTimer t;
        t.start();
        int done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0) {
                done += int(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            const int left = timeoutMs - int(t.elapsed());
            pollfd p{m_fd, POLLOUT, 0};
            if (left <= 0 || ::poll(&p, 1, left) < 0)
                return false;
        }
        return true;
    }

    // Reads until `count` bytes have arrived or `timeoutMs` has passed.
    QByteArray readCount(int count, int timeoutMs = 2000)
    {
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (out.size() < count) {
            const int left = timeoutMs - int(t.elapsed());
            if (left <= 0 || !readSome(&out, left))
                break;
        }
        return out;
    }

    // Reads until the line has been quiet for `quietMs`, or `maxMs` has passed.
    QByteArray readUntilQuiet(int quietMs, int maxMs = 3000)
    {
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < maxMs) {
            if (!readSome(&out, quietMs))
                break;
        }
        return out;
    }

    QByteArray exchange(const QByteArray &request, int replySize)
    {
        if (!write(request))
            return {};
        return readCount(replySize);
    }

    // Waits up to `timeoutMs` for something to read; returns the number of bytes read,
    // 0 at end of file, -1 on an error (errno kept), -2 when nothing came.
    int readOnce(QByteArray *out, int timeoutMs)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return -2;
        char buf[4096];
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n > 0)
            out->append(buf, int(n));
        return int(n);
    }

private:
    bool readSome(QByteArray *out, int timeoutMs) { return readOnce(out, timeoutMs) > 0; }

    int m_fd = -1;
};
