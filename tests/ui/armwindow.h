#pragma once

// A window over the recording link whose tick can be counted and held still, and the
// frames of the arm controls written out byte by byte.
#include "activewindow.h"
#include "armframes.h"
#include "windowharness.h"

#include <QByteArray>
#include <QList>
#include <QPushButton>
#include <QTabWidget>

#include <chrono>
#include <condition_variable>
#include <mutex>

// The tick lists the serial ports on every fifth run once a port is remembered. Blocking
// there holds the tick before it looks at the jog values, so a test can act between two
// ticks and then see what the next ones send.
class TickGate
{
public:
    // The port-listing hook.
    void pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_listings;
        m_cond.notify_all();
        if (!m_holding || m_openForGood)
            return;
        m_blocked = true;
        m_cond.notify_all();
        m_cond.wait(lock, [this] { return !m_holding || m_openForGood; });
        m_blocked = false;
    }

    // The next listing blocks; returns true once the tick is blocked in it.
    bool hold(int timeoutMs = 5000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_holding = true;
        return m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [this] { return m_blocked; });
    }

    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holding = false;
        m_cond.notify_all();
    }

    // Returns true once `more` listings have begun after this call: every tick run that
    // began before it has then ended, and so have the four after it.
    bool waitListings(int more, int timeoutMs = 5000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const int target = m_listings + more;
        return m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [this, target] { return m_listings >= target; });
    }

    // The listings begun so far. Between two holds of the tick, it ran its jog five times
    // for each listing begun after the first hold, up to the second.
    int listings()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_listings;
    }

    void openForGood()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_openForGood = true;
        m_cond.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    int m_listings = 0;
    bool m_holding = false;
    bool m_blocked = false;
    bool m_openForGood = false;
};

// The coordinate tab's button for a step of `mm` millimetres.
inline QPushButton *stepButton(MainWindow &w, int mm)
{
    return w.findChild<QPushButton *>(QStringLiteral("stepButton%1").arg(mm / 2));
}

struct ArmWindow {
    TickGate gate;
    WindowHarness h;
    MainWindow &w;

    ArmWindow()
        : w(*h.window)
    {
        h.onPortListing = [this] { gate.pass(); };
    }
    // The tick must be free to end before the window joins it.
    ~ArmWindow() { gate.openForGood(); }

    // Shown and active, so focus and key events behave as on a desktop.
    bool showActive() { return makeActive(w); }

    // Shown, connected, on the coordinate tab with the step of `mm` chosen, and nothing
    // recorded yet.
    bool readyToJog(int mm = 8)
    {
        if (!showActive())
            return false;
        h.connectWithServoType(1);
        w.tabWidget->setCurrentIndex(1);
        if (mm != 8)
            stepButton(w, mm)->click();
        h.link->clearFrames();
        return true;
    }

    QList<QByteArray> frames() const { return h.link->frames(); }
};
