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

// How the GUI thread hands exchanges to the worker: put() never blocks the window, and
// the worker sleeps in take() until there is something to do. Two clicks on the same
// button are two exchanges with the controller, so codes are kept in order and each one
// put is run, even when it repeats the one before.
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

// The thread that talks with the controller and waits for its answers, so the window
// never does. One exchange at a time: a task owns the line until it returns, and replies
// cannot be mistaken for another task's. A task waits only through sleepFor/sleepUntil,
// which return early on requestStop(); that is what lets the window close in the middle
// of a download or an online run without waiting for it to end. A task may also give its
// sleep a condition of its own that ends it early: whoever makes the condition true calls
// wake(), and the task under way is free at once (a stopped run frees the worker for
// the tasks queued behind it).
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
    // The same, also ended as soon as `cut` holds: checked at the start and on every wake().
    bool sleepUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()> &cut);
    // Has a sleep under way check its `cut` again. Call it after making the cut true; no
    // wake-up is lost between a sleeper's check and its wait.
    void wake();

private:
    void loop();

    TaskQueue &m_queue;
    Dispatch m_dispatch;
    std::atomic<bool> m_running{false};
    std::mutex m_sleepMutex;
    std::condition_variable m_sleepCond;
    std::thread m_thread;
};
