/*
 * Carries codes from the threads that call put() through one deque to a single worker thread,
 * which takes them front first and hands each to the dispatch function. The queue's mutex guards
 * the codes and the shutdown flag, while the worker's sleep mutex serves only the waits inside a
 * task. Stopping sets both flags, so the loop ends whether it is waiting for a code or sleeping in
 * a task.
 */
#include "taskqueue.h"

void TaskQueue::put(const QString &code)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_codes.push_back(code);
    }
    m_cond.notify_one();
}

std::optional<QString> TaskQueue::take()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait(lock, [this] { return m_shutdown || !m_codes.empty(); });
    // Shutdown is tested before the deque, so codes still queued are dropped: with three waiting,
    // the next take() returns none.
    if (m_shutdown)
        return std::nullopt;
    QString code = m_codes.front();
    m_codes.pop_front();
    return code;
}

void TaskQueue::shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shutdown = true;
    }
    m_cond.notify_all();
}

bool TaskQueue::isShutDown() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shutdown;
}

int TaskQueue::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_codes.size());
}

TaskWorker::TaskWorker(TaskQueue &queue)
    : m_queue(queue)
{
}

TaskWorker::~TaskWorker()
{
    stop();
}

void TaskWorker::start(Dispatch dispatch)
{
    // A joinable thread means a worker was already started; assigning a new thread over it would
    // terminate the program.
    if (m_thread.joinable())
        return;
    m_dispatch = std::move(dispatch);
    m_running = true;
    m_thread = std::thread([this] { loop(); });
}

void TaskWorker::stop()
{
    requestStop();
    // A thread cannot join itself, so a task that calls stop() only requests the end.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void TaskWorker::requestStop()
{
    {
        std::lock_guard<std::mutex> lock(m_sleepMutex);
        m_running = false;
    }
    m_sleepCond.notify_all();
    m_queue.shutdown();
}

bool TaskWorker::sleepFor(std::chrono::milliseconds duration)
{
    return sleepUntil(std::chrono::steady_clock::now() + duration);
}

bool TaskWorker::sleepUntil(std::chrono::steady_clock::time_point deadline)
{
    return sleepUntil(deadline, {});
}

bool TaskWorker::sleepUntil(std::chrono::steady_clock::time_point deadline,
                            const std::function<bool()> &cut)
{
    std::unique_lock<std::mutex> lock(m_sleepMutex);
    // `cut` runs with m_sleepMutex held, so it must not call wake() or requestStop(), which lock
    // the same mutex.
    m_sleepCond.wait_until(lock, deadline, [&] { return !m_running.load() || (cut && cut()); });
    return m_running.load();
}

void TaskWorker::wake()
{
    // Taken and let go, so a sleeper that has just found its cut false is waiting by now.
    { std::lock_guard<std::mutex> lock(m_sleepMutex); }
    m_sleepCond.notify_all();
}

void TaskWorker::loop()
{
    while (m_running.load()) {
        const std::optional<QString> code = m_queue.take();
        if (!code || !m_running.load())
            break;
        m_dispatch(*code);
    }
}
