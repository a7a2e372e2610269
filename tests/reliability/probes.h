#pragma once

// What the reliability tests measure of the window beside the rig: stalls of its event
// loop, the values its signals carry, and the process's resident memory.
#include "recorder.h"
#include "simrig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <tuple>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace simrig {

// Under a sanitizer resident memory also holds shadow memory, a quarantine of freed
// blocks (address) or access histories (thread), so it says nothing about our buffers.
constexpr bool kResidentMemoryMeaningful = kSlowdown == 1;
constexpr bool kLoopTimingMeaningful = kSlowdown == 1;

// The largest gap between two runs of a 5 ms timer on the GUI thread, less the period:
// how long the window's event loop was kept from serving its events.
// Time threads spent ready to run but waiting for a processor is left out: on a busy
// machine (a parallel build, the other tests) that wait can reach a hundred milliseconds,
// and it says nothing about the window. That is the GUI thread's own wait, and while it
// was blocked, at most the waits of the program's other threads (the link's thread that
// opens a port for it, say). Work done on the GUI thread and the rest of its blocked time
// still count in full.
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
        if (m_schedstat < 0) {
            m_schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
            m_tid = QFileInfo(QStringLiteral("/proc/thread-self")).canonicalFilePath().section(QLatin1Char('/'), -1);
        }
        m_worstNs = 0;
        m_clock.start();
        m_lastNs = 0;
        m_last = sample();
        m_timer.start();
    }
    void stop()
    {
        // The stretch since the last run counts too.
        measure();
        m_timer.stop();
        m_elapsedMs = m_clock.elapsed();
    }
    qint64 worstStallMs() const { return std::max<qint64>(0, m_worstNs / 1000000 - kPeriodMs); }
    qint64 elapsedMs() const { return m_elapsedMs; }
    // Whether the loop kept serving between start() and stop(). A window that waited on the
    // controller itself would stand still for most of the exchange; one that leaves the
    // line to the worker pauses only for moments. A busy machine stretches the pauses and
    // the exchange alike, so the two are compared rather than a pause held to a time.
    // Under a sanitizer the window's own work grows many times over while the line keeps
    // its pace, so there the comparison says nothing and always holds.
    bool keptServing() const
    {
        return !kLoopTimingMeaningful || worstStallMs() * 2 < m_elapsedMs;
    }

private:
    // Nanoseconds spent on a processor and waiting for one, since each thread started
    // (the first two figures of a schedstat); 0 where the kernel does not tell.
    struct Sample {
        qint64 ownRunNs = 0;
        qint64 ownQueuedNs = 0;
        qint64 othersQueuedNs = 0;
    };
    static std::pair<qint64, qint64> figures(const QByteArray &schedstat)
    {
        const QList<QByteArray> fields = schedstat.simplified().split(' ');
        if (fields.size() < 2)
            return {0, 0};
        return {fields.at(0).toLongLong(), fields.at(1).toLongLong()};
    }
    Sample sample() const
    {
        Sample s;
        if (m_schedstat < 0)
            return s;
        char buf[96];
        const ssize_t n = ::pread(m_schedstat, buf, sizeof buf - 1, 0);
        if (n > 0)
            std::tie(s.ownRunNs, s.ownQueuedNs) = figures(QByteArray(buf, int(n)));
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (tid == m_tid)
                continue;
            QFile f(tasks.filePath(tid + QStringLiteral("/schedstat")));
            if (f.open(QIODevice::ReadOnly))
                s.othersQueuedNs += figures(f.readAll()).second;
        }
        return s;
    }
    void measure()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const Sample s = sample();
        const qint64 gap = now - m_lastNs;
        const qint64 ownQueued = s.ownQueuedNs - m_last.ownQueuedNs;
        const qint64 blocked = gap - (s.ownRunNs - m_last.ownRunNs) - ownQueued;
        // Threads that ended meanwhile take their figures with them.
        const qint64 othersQueued = std::max<qint64>(0, s.othersQueuedNs - m_last.othersQueuedNs);
        m_worstNs = std::max(m_worstNs, gap - ownQueued - std::clamp<qint64>(othersQueued, 0, blocked));
        m_lastNs = now;
        m_last = s;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_schedstat = -1; // of the thread that starts the probe, the GUI thread
    QString m_tid;
    Sample m_last;
    qint64 m_lastNs = 0;
    qint64 m_worstNs = 0;
    qint64 m_elapsedMs = 0;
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
