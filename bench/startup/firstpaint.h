#pragma once

// Shared by the start-up programs: when the watched window's first paint has been
// handled, prints one line for the timing runner and ends the event loop:
//   firstpaint_ns=<steady clock, ns> rss_kb=<resident memory after start>
// The resident memory is read a short settling time after the paint, once the
// background threads and the first tick have started.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdio>

class FirstPaintProbe : public QObject
{
public:
    static constexpr int kSettleMs = 300;

    explicit FirstPaintProbe(QObject *window)
        : m_window(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && watched == m_window && event->type() == QEvent::Paint) {
            m_seen = true;
            // Queued: runs once the whole paint, children and flush included, is over.
            QMetaObject::invokeMethod(this, [this] { painted(); }, Qt::QueuedConnection);
        }
        return false;
    }

    static long residentKb()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
        return -1;
    }

private:
    void painted()
    {
        m_paintedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
        QTimer::singleShot(kSettleMs, this, [this] {
            std::printf("firstpaint_ns=%lld rss_kb=%ld\n", static_cast<long long>(m_paintedNs),
                        residentKb());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }

    QObject *m_window;
    bool m_seen = false;
    qint64 m_paintedNs = 0;
};
