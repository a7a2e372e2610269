#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// First-in first-out queue of task codes, safe between threads; taking blocks while
// it is empty. Codes are never dropped or merged.
class TaskQueue
{
public:
    void put(const QString &code);
    // Blocks until a code arrives or the queue is shut down (then no code).
    std::optional<QString> take();
    void shutdown();
    bool isShutDown() const;
    int size() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    std::deque<QString> m_codes;
    bool m_shutdown = false;
};

// The worker thread: takes codes one by one and runs each to its end before the next.
// Its waits are cut short when the worker is stopped, so stopping never waits for
// the rest of a long task (an online run, a download).
class TaskWorker
{
public:
    using Dispatch = std::function<void(const QString &code)>;

    explicit TaskWorker(TaskQueue &queue);
    ~TaskWorker();
    TaskWorker(const TaskWorker &) = delete;
    TaskWorker &operator=(const TaskWorker &) = delete;

    void start(Dispatch dispatch);
    // Clears `running` and wakes every wait; the task under way ends at its next wait.
    void requestStop();
    // requestStop(), then joins the thread.
    void stop();
    bool isRunning() const { return m_running.load(); }

    // Sleeps on the worker; false when the worker was stopped meanwhile.
    bool sleepFor(std::chrono::milliseconds duration);
    bool sleepUntil(std::chrono::steady_clock::time_point deadline);

private:
    void loop();

    TaskQueue &m_queue;
    Dispatch m_dispatch;
    std::atomic<bool> m_running{false};
    std::mutex m_sleepMutex;
    std::condition_variable m_sleepCond;
    std::thread m_thread;
};
