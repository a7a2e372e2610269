#pragma once

#include "controllerlink.h"
#include "protocol.h"
#include "taskqueue.h"
#include "ticker.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// The line to the controller as every concern of the window shares it: the link, the queue
// of tasks with the one worker thread that runs them, the tick, the port chosen, the servo
// type the controller reported and whether an online run is playing.
//
// Threads and ownership:
// - Tasks run on the worker, one at a time, so a task owns the line until it returns and a
//   reply is never taken for another task's. The tick's handler runs on the tick's thread.
//   Both tables are filled before start() and never changed after: they need no lock.
// - ask(), sleep() and sleepUntil() are the worker's alone.
// - write(), isOpen(), link(), the port's choice, the servo type and the run flag are safe
//   from any thread: the link serialises its writes, the choice is kept under its own lock,
//   the others are atomics.
// - A loss the link sees is reported by `lost` on the GUI thread.
// - The owner calls finish() before anything a task or the tick touches goes away.
class ControllerChannel : public QObject
{
    Q_OBJECT
public:
    // Task codes queued for the worker.
    static const QString RUN_ONLINE;      // "CMD_2"
    static const QString READ_ANGLE;      // "CMD_3"
    static const QString ERASE_ALL;       // "CMD_6"
    static const QString READ_DEV;        // "CMD_7"
    static const QString DOWNLOAD_DEV;    // "CMD_8"
    static const QString DOWNLOAD_ACTION; // "CMD_9"
    static const QString READ_VERSION;    // "CMD_11"

    explicit ControllerChannel(std::unique_ptr<ControllerLink> link, QObject *parent = nullptr);
    ~ControllerChannel() override;

    // Before start(): what the worker runs for `code`, and what the tick runs.
    void addTask(const QString &code, std::function<void()> task);
    void setTickHandler(std::function<void()> handler);
    void start();
    // Stops the tick for good, cuts the worker's sleeps and waits on the line short and
    // shuts the link, without waiting for the task under way.
    void stop();
    // stop(), then joins the worker and the tick.
    void finish();

    void put(const QString &code);
    int pendingTasks() const { return m_queue.size(); }
    bool tickStopped() const;

    ControllerLink &link() { return *m_link; }
    void write(int command, const proto::Params &params);
    bool isOpen() const;

    // Worker: a request and the controller's answer to it. Once everything queued before
    // is out, bytes left from earlier are dropped (they answer nothing asked now), the
    // request goes out, and the controller has `answerMs` from when it has left for the
    // line, not from when it was queued: a link's thread that a busy machine serves late
    // must not use the controller's time up. Then the answer is read until the line is
    // quiet. Nothing when the worker is stopped meanwhile, so that a task cut short by
    // closing reports nothing.
    std::optional<QByteArray> ask(int command, const proto::Params &params = {}, int answerMs = 50);
    // Worker: false when the worker was stopped meanwhile.
    bool sleep(int ms);
    // Worker: also ended as soon as `cut` holds (see wake()).
    bool sleepUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()> &cut);
    // Has the worker's sleep check its cut again.
    void wake();

    // The port chosen and the count of its choice (0 when none is chosen): a report about
    // an earlier choice is known as such.
    QString rememberedPort() const;
    std::pair<QString, quint64> rememberedOpening() const;
    void setRememberedPort(const QString &port);
    // Whether a port has been chosen after the choice `opening` (0: none was chosen then).
    bool choiceMadeSince(quint64 opening) const;

    int servoType() const { return m_servoType.load(); }
    void setServoType(int type) { m_servoType = type; }
    bool isRunningOnline() const { return m_runningOnline.load(); }
    // Returns what the flag was.
    bool setRunningOnline(bool running) { return m_runningOnline.exchange(running); }

signals:
    void lost(const QString &port);

private:
    void runTask(const QString &code);

    std::unique_ptr<ControllerLink> m_link;
    TaskQueue m_queue;
    QHash<QString, std::function<void()>> m_tasks;
    std::function<void()> m_tickHandler;
    std::unique_ptr<TaskWorker> m_worker;
    std::unique_ptr<Ticker> m_tick;
    mutable std::mutex m_portMutex;
    QString m_port;
    quint64 m_opening = 0;
    quint64 m_openings = 0;
    std::atomic<int> m_servoType{0};
    std::atomic<bool> m_runningOnline{false};
};
