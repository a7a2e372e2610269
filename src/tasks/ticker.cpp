/*
 * Runs a callback on its own thread, waiting one full period before each run, the first included.
 */
#include "ticker.h"

Ticker::Ticker(std::function<void()> tick, std::chrono::milliseconds period)
    : m_tick(std::move(tick))
    , m_period(period)
{
}

Ticker::~Ticker()
{
    stop();
    if (m_thread.joinable())
        m_thread.join();
}

void Ticker::start()
{
    if (m_thread.joinable() || m_stopped.load())
        return;
    m_thread = std::thread([this] { loop(); });
}

void Ticker::stop()
{
    {
        // The flag changes under the lock, so stop() cannot slip between the loop's check and its
        // wait and go unnoticed.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
    }
    m_cond.notify_all();
}

void Ticker::loop()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_cond.wait_for(lock, m_period, [this] { return m_stopped.load(); }))
                return;
        }
        m_tick();
        ++m_runs;
    }
}
