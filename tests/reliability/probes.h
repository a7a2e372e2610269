#pragma once

// What the reliability tests measure of the window beside the rig: stalls of its event
// loop, the values its signals carry, and the process's resident memory.
#include "simrig.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace simrig {

// Under a sanitizer resident memory also holds shadow memory, a quarantine of freed
// blocks (address) or access histories (thread), so it says nothing about our buffers.
constexpr bool kResidentMemoryMeaningful = kSlowdown == 1;

// The largest gap between two runs of a 5 ms timer on the GUI thread, less the period:
// how long the window's event loop was kept from serving its events.
// Time the GUI thread spent ready to run but waiting for a processor is left out: on a
// busy machine (a parallel build, the other tests) that wait can reach a hundred
// milliseconds, and it says nothing about the window. Work done on the GUI thread and
// waits it blocks in (a lock, the line) still count in full.
class StallProbe
{
public:
    static constexpr int kPeriodMs = 5;

    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kPeriodMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { measure(); });
    }
    ~StallProbe()
    {
        if (m_schedstat >= 0)
            ::close(m_schedstat);
    }
    StallProbe(const StallProbe &) = delete;
    StallProbe &operator=(const StallProbe &) = delete;

    void start()
    {
        if (m_schedstat < 0)
            m_schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        m_worstNs = 0;
        m_clock.start();
        m_lastNs = 0;
        m_lastQueuedNs = queuedNs();
        m_timer.start();
    }
    void stop()
    {
        // The stretch since the last run counts too.
        measure();
        m_timer.stop();
    }
    qint64 worstStallMs() const { return std::max<qint64>(0, m_worstNs / 1000000 - kPeriodMs); }

private:
    void measure()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 queued = queuedNs();
        m_worstNs = std::max(m_worstNs, (now - m_lastNs) - (queued - m_lastQueuedNs));
        m_lastNs = now;
        m_lastQueuedNs = queued;
    }
    // Nanoseconds this thread has spent waiting for a processor since it started (the
    // second figure of its schedstat); 0 where the kernel does not tell.
    qint64 queuedNs() const
    {
        char buf[96];
        if (m_schedstat < 0)
            return 0;
        const ssize_t n = ::pread(m_schedstat, buf, sizeof buf - 1, 0);
        if (n <= 0)
            return 0;
        buf[n] = '\0';
        const QList<QByteArray> fields = QByteArray(buf).simplified().split(' ');
        return fields.size() >= 2 ? fields.at(1).toLongLong() : 0;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_schedstat = -1; // of the thread that starts the probe, the GUI thread
    qint64 m_lastNs = 0;
    qint64 m_lastQueuedNs = 0;
    qint64 m_worstNs = 0;
};

// Records the values a window signal carries, on the GUI thread whatever thread emits it,
// so the test reads them without racing the worker.
template <typename T>
class Recorder
{
public:
    template <typename Signal>
    Recorder(MainWindow *window, Signal signal)
    {
        QObject::connect(window, signal, &m_context, [this](const T &value) { m_values << value; });
    }
    template <typename Signal>
    Recorder(MainWindow *window, Signal signal, const QString &code)
    {
        QObject::connect(window, signal, &m_context, [this, code](const QString &c, const T &value) {
            if (c == code)
                m_values << value;
        });
    }
    int size() const { return m_values.size(); }
    const T &last() const { return m_values.last(); }

private:
    QObject m_context;
    QList<T> m_values;
};

// Resident memory of this process, in bytes.
inline qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    if (fields.size() < 2)
        return -1;
    return fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

} // namespace simrig
