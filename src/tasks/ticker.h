#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <QtGlobal>

// The window's heartbeat on a thread of its own (jog repeats, watching for a pulled
// cable), so neither depends on how busy the event loop is. The next run is timed from
// the end of the last one rather than on a fixed grid: a slow run (listing ports can take
// a while) delays the next instead of queueing a burst of catch-up runs. A stopped ticker
// stays stopped; closing the window must not be undone by a run already under way.
class Ticker
{
public:
    explicit Ticker(std::function<void()> tick,
                    std::chrono::milliseconds period = std::chrono::milliseconds(50));
    ~Ticker();
    Ticker(const Ticker &) = delete;
    Ticker &operator=(const Ticker &) = delete;

    void start();
    // Stops for good; a run under way finishes but arms no further run.
    // Returns at once; the thread is joined on destruction.
    void stop();
    bool isStopped() const { return m_stopped.load(); }
    quint64 runs() const { return m_runs.load(); }

private:
    void loop();

    std::function<void()> m_tick;
    std::chrono::milliseconds m_period;
    std::atomic<bool> m_stopped{false};
    std::atomic<quint64> m_runs{0};
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::thread m_thread;
};
