/*
 * Ties the link, the task queue, the worker and the tick together. Codes put in the queue are
 * looked up in a table and run on the worker, where a task talks to the controller through ask();
 * the tick runs its own handler beside it. Shutting down goes in steps: stop() cuts waits short
 * and shuts the link, and finish() then joins the worker before it drops the tick.
 */
#include "controllerchannel.h"

const QString ControllerChannel::RUN_ONLINE = QStringLiteral("CMD_2");
const QString ControllerChannel::READ_ANGLE = QStringLiteral("CMD_3");
const QString ControllerChannel::ERASE_ALL = QStringLiteral("CMD_6");
const QString ControllerChannel::READ_DEV = QStringLiteral("CMD_7");
const QString ControllerChannel::DOWNLOAD_DEV = QStringLiteral("CMD_8");
const QString ControllerChannel::DOWNLOAD_ACTION = QStringLiteral("CMD_9");
const QString ControllerChannel::READ_VERSION = QStringLiteral("CMD_11");

// The worker is given m_queue, which is declared before it and so is built earlier and destroyed
// later. The tick looks at m_tickHandler on each run, so the handler can be set after
// construction.
ControllerChannel::ControllerChannel(std::unique_ptr<ControllerLink> link, QObject *parent)
    : QObject(parent)
    , m_link(std::move(link))
    , m_worker(std::make_unique<TaskWorker>(m_queue))
    , m_tick(std::make_unique<Ticker>([this] {
        if (m_tickHandler)
            m_tickHandler();
    }))
{
    // Handed over to the GUI thread; set before any port opens.
    m_link->setLossHandler([this](const QString &port) {
        // Queued on this object, so Qt drops the call if the channel is destroyed before it is
        // delivered.
        QMetaObject::invokeMethod(this, [this, port] { emit lost(port); }, Qt::QueuedConnection);
    });
}

ControllerChannel::~ControllerChannel()
{
    finish();
}

void ControllerChannel::addTask(const QString &code, std::function<void()> task)
{
    m_tasks.insert(code, std::move(task));
}

void ControllerChannel::setTickHandler(std::function<void()> handler)
{
    m_tickHandler = std::move(handler);
}

void ControllerChannel::start()
{
    m_tick->start();
    m_worker->start([this](const QString &code) { runTask(code); });
}

void ControllerChannel::runTask(const QString &code)
{
    // A code without a task is passed over silently.
    const auto task = m_tasks.constFind(code);
    if (task != m_tasks.constEnd())
        task.value()();
}

void ControllerChannel::stop()
{
    if (m_tick)
        m_tick->stop();
    m_worker->requestStop();
    m_link->shutDown();
}

void ControllerChannel::finish()
{
    // An empty m_tick marks a channel already finished, so the destructor may call this again
    // after the owner did.
    if (!m_tick)
        return;
    // Taken away before the link is shut, so that closing on purpose is not reported through this
    // handler.
    m_link->setLossHandler({});
    stop();
    // The worker is joined before the tick goes: a task cut short still reaches the
    // channel on its way out.
    m_worker->stop();
    m_tick.reset();
}

bool ControllerChannel::tickStopped() const
{
    return !m_tick || m_tick->isStopped();
}

void ControllerChannel::put(const QString &code)
{
    m_queue.put(code);
}

void ControllerChannel::write(int command, const proto::Params &params)
{
    m_link->writeComData(command, params);
}

bool ControllerChannel::isOpen() const
{
    return m_link->isOpen();
}

std::optional<QByteArray> ControllerChannel::ask(int command, const proto::Params &params, int answerMs)
{
    m_link->waitForWritten();
    m_link->discardInput();
    write(command, params);
    m_link->waitForWritten();
    if (!sleep(answerMs))
        return std::nullopt;
    QByteArray reply = m_link->readUntilQuiet();
    // A stop can also come during the read, after sleep() has given its answer; the bytes read by
    // then are dropped.
    if (!m_worker->isRunning())
        return std::nullopt;
    return reply;
}

bool ControllerChannel::sleep(int ms)
{
    return m_worker->sleepFor(std::chrono::milliseconds(ms));
}

bool ControllerChannel::sleepUntil(std::chrono::steady_clock::time_point deadline,
                                   const std::function<bool()> &cut)
{
    return m_worker->sleepUntil(deadline, cut);
}

void ControllerChannel::wake()
{
    m_worker->wake();
}

QString ControllerChannel::rememberedPort() const
{
    std::lock_guard<std::mutex> lock(m_portMutex);
    return m_port;
}

std::pair<QString, quint64> ControllerChannel::rememberedOpening() const
{
    // Port and count are read under one lock, so they belong to the same choice.
    std::lock_guard<std::mutex> lock(m_portMutex);
    return {m_port, m_opening};
}

void ControllerChannel::setRememberedPort(const QString &port)
{
    std::lock_guard<std::mutex> lock(m_portMutex);
    m_port = port;
    // The running count survives clearing: a first choice gets 1, clearing sets m_opening to 0,
    // and the next choice gets 2, even for the same port.
    m_opening = port.isEmpty() ? 0 : ++m_openings;
}

bool ControllerChannel::choiceMadeSince(quint64 opening) const
{
    // With `opening` 1, a current count of 2 is a newer choice, while 0 means that the port was
    // merely cleared.
    const quint64 now = rememberedOpening().second;
    return now != 0 && now != opening;
}
