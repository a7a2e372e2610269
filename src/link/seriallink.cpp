#include "seriallink.h"

#include "linedriver.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QSerialPort>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

using Clock = std::chrono::steady_clock;

namespace {

// A one-servo move with no move time: 55 55 08 03 01 00 00 <id> <low> <high>.
bool isOneServoMove(const QByteArray &frame)
{
    return frame.size() == 10 && quint8(frame[3]) == proto::CMD_MULT_SERVO_MOVE
           && quint8(frame[4]) == 1;
}

bool isJogStep(const QByteArray &frame)
{
    return frame.size() == 7 && quint8(frame[3]) == proto::CMD_XYZ_CONTROL;
}

// What a refused opening means to the user. The system says "permission" both when another
// program holds the port (its lock, or its exclusive use of the device) and when the user
// may not use the device at all; only the device's own rights tell the two apart. Windows
// refuses a COM port for the first reason alone.
PortOpenError::Kind failureKind(QSerialPort::SerialPortError error, const QString &device)
{
    if (error != QSerialPort::PermissionError)
        return PortOpenError::Kind::Other;
#ifdef Q_OS_WIN
    Q_UNUSED(device)
    return PortOpenError::Kind::InUse;
#else
    const QFileInfo file(device.startsWith(QLatin1Char('/')) ? device
                                                             : QStringLiteral("/dev/") + device);
    return file.isReadable() && file.isWritable() ? PortOpenError::Kind::InUse
                                                  : PortOpenError::Kind::NoAccess;
#endif
}

} // namespace

// Lives in the link thread and alone touches the QSerialPort.
class PortOwner : public QObject
{
    Q_OBJECT
public:
    explicit PortOwner(SerialLink *link)
        : m_link(link)
    {
    }

    ~PortOwner() override { delete m_port; }

    bool openPort(const QString &device, PortOpenError *error)
    {
        ensurePort();
        if (m_port->isOpen())
            closePort();
        m_device = device;
        m_port->setPortName(device);
        m_port->setBaudRate(SerialLink::kBaudRate);
        m_port->setDataBits(QSerialPort::Data8);
        m_port->setStopBits(QSerialPort::OneStop);
        m_port->setParity(QSerialPort::NoParity);
        m_port->setFlowControl(QSerialPort::NoFlowControl);
        if (!m_port->open(QIODevice::ReadWrite)) {
            error->kind = failureKind(m_port->error(), device);
            error->message = m_port->errorString();
            m_port->clearError();
            return false;
        }
        // The controller resets on DTR/RTS; hold both inactive. A pseudo-terminal or a
        // bridge has no modem lines: failing here is not a failed opening.
        m_port->setDataTerminalReady(false);
        QThread::msleep(10);
        m_port->setRequestToSend(false);
        m_port->clearError();
        m_link->setOpenState(true, m_port->handle());
        return true;
    }

    void closePort()
    {
        if (!m_port)
            return;
        m_link->setOpenState(false, PortHandle{});
        if (m_port->isOpen())
            m_port->close();
        m_port->clearError();
        m_link->m_portPending = 0;
        m_lineFreeAt = Clock::time_point{};
        m_link->m_lineFreeAt = Clock::time_point{};
        m_link->notifyTxProgress();
    }

    void discardInput()
    {
        if (m_port && m_port->isOpen()) {
            m_port->clear(QSerialPort::Input);
            m_port->readAll();
        }
    }

    // Takes in what the driver holds right now, without waiting for the event loop to
    // notice it.
    void takeWaitingInput()
    {
        if (!m_port || !m_port->isOpen() || deviceStillAnswers())
            return;
        closePort();
        m_link->reportLoss(m_device);
    }

public slots:
    void pump()
    {
        m_pumpQueued = false;
        if (!m_port || !m_port->isOpen())
            return;
        const int rate = m_link->m_lineRate.load();
        QByteArray frame;
        for (;;) {
            if (m_port->bytesToWrite() > 0)
                break; // bytesWritten pumps again
            // Feed the driver only as fast as the line drains it.
            const auto now = Clock::now();
            auto busyFor = m_lineFreeAt - now;
            if (rate > 0) {
                const std::optional<int> queued = linedriver::queuedBytes(m_port->handle());
                if (queued)
                    busyFor = std::max(busyFor, std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::microseconds(qint64(*queued) * 1000000 / rate)));
            }
            if (rate > 0 && busyFor > std::chrono::milliseconds(SerialLink::kDriverLeadMs)) {
                retryIn(busyFor - std::chrono::milliseconds(SerialLink::kDriverLeadMs));
                break;
            }
            if (!m_link->takeNextFrame(&frame))
                break;
            if (m_port->write(frame) != frame.size())
                break;
            if (rate > 0) {
                m_lineFreeAt = std::max(m_lineFreeAt, now)
                               + std::chrono::microseconds(qint64(frame.size()) * 1000000 / rate);
                m_link->m_lineFreeAt = m_lineFreeAt;
            }
        }
        m_link->m_portPending = m_port->bytesToWrite();
        m_link->notifyTxProgress();
    }

public:
    void requestPump()
    {
        bool expected = false;
        if (m_pumpQueued.compare_exchange_strong(expected, true))
            QMetaObject::invokeMethod(this, &PortOwner::pump, Qt::QueuedConnection);
    }

private:
    void retryIn(Clock::duration delay)
    {
        if (m_retryArmed)
            return;
        m_retryArmed = true;
        const int ms = int(std::max<qint64>(
            1, std::chrono::duration_cast<std::chrono::milliseconds>(delay).count()));
        QTimer::singleShot(ms, Qt::PreciseTimer, this, [this] {
            m_retryArmed = false;
            pump();
        });
    }

    void ensurePort()
    {
        if (m_port)
            return;
        m_port = new QSerialPort();
        connect(m_port, &QSerialPort::readyRead, this, [this] {
            m_link->appendReceived(m_port->readAll());
        });
        connect(m_port, &QSerialPort::bytesWritten, this, [this](qint64) { pump(); });
        connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
            if (m_probing || !m_port->isOpen())
                return;
            // A line that has hung up (pulled, or a pseudo-terminal's far end gone) reads as
            // at its end, which QSerialPort reports as a mere read error.
            if (e != QSerialPort::ResourceError && e != QSerialPort::PermissionError
                && e != QSerialPort::ReadError)
                return;
            if (deviceStillAnswers())
                return;
            closePort();
            m_link->reportLoss(m_device);
        });
    }

    // On Unix QSerialPort reports a read notification that finds no bytes as a failed read,
    // naming whatever error the thread met last; "resource temporarily unavailable" then
    // reads as a lost device. Our own input flush makes that happen whenever it empties the
    // driver between the event loop's poll and the read, which a chatty controller makes
    // common; a line that hung up looks the same. So an error is only believed once the
    // device fails a read of our own, made only when the device says it has something: a
    // device that is gone fails it at once, a live one merely has nothing to say (a time-
    // out) or hands over its bytes.
    bool deviceStillAnswers()
    {
        m_probing = true;
        m_port->clearError();
        m_port->waitForReadyRead(0);
        const bool gone = m_port->error() == QSerialPort::ResourceError
                          || m_port->error() == QSerialPort::PermissionError
                          || m_port->error() == QSerialPort::ReadError;
        m_port->clearError();
        m_probing = false;
        if (gone)
            return false;
        // The false report also switched off QSerialPort's read notifier; reading from it
        // switches the notifier back on.
        m_link->appendReceived(m_port->readAll());
        return true;
    }

    SerialLink *m_link;
    QSerialPort *m_port = nullptr;
    QString m_device; // as the window named it, which is how a loss names it
    std::atomic<bool> m_pumpQueued{false};
    bool m_retryArmed = false;
    bool m_probing = false;
    Clock::time_point m_lineFreeAt{};
};

SerialLink::SerialLink(QObject *parent)
    : QObject(parent)
{
    m_thread = new QThread();
    m_thread->setObjectName(QStringLiteral("serial-link"));
    m_context = new QObject();
    m_context->moveToThread(m_thread);
    m_owner = new PortOwner(this);
    m_owner->moveToThread(m_thread);
    m_thread->start();
}

SerialLink::~SerialLink()
{
    // The port and its owner end on the link's thread, inside one handover, so nothing of
    // the link runs there once the handover has returned.
    runOnLinkThread([this] {
        m_owner->closePort();
        delete m_owner;
        m_owner = nullptr;
    });
    m_thread->quit();
    m_thread->wait();
    delete m_context;
    delete m_thread;
}

// Runs `work` on the link's thread and waits for it. The caller and the link's thread meet
// under a lock of our own, made before the thread started, so everything `work` wrote is
// plainly ordered before the return.
void SerialLink::runOnLinkThread(const std::function<void()> &work)
{
    std::unique_lock<std::mutex> lock(m_handoverMutex);
    const quint64 ticket = ++m_handoversPosted;
    QMetaObject::invokeMethod(m_context, [this, ticket, &work] {
        std::lock_guard<std::mutex> inside(m_handoverMutex);
        work();
        m_handoversDone = ticket;
        m_handoverDone.notify_all();
    }, Qt::QueuedConnection);
    m_handoverDone.wait(lock, [&] { return m_handoversDone >= ticket; });
}

void SerialLink::dropQueuedOutput()
{
    std::lock_guard<std::mutex> lock(m_txMutex);
    m_txQueue.clear();
    m_txBytes = 0;
    m_runMovesQueued = 0;
}

bool SerialLink::open(const QString &device, PortOpenError *error)
{
    dropQueuedOutput();
    {
        std::lock_guard<std::mutex> lock(m_rxMutex);
        m_rx.clear();
    }
    bool ok = false;
    PortOpenError why;
    runOnLinkThread([&] { ok = m_owner->openPort(device, &why); });
    if (ok) {
        std::lock_guard<std::mutex> lock(m_nameMutex);
        m_device = device;
    } else if (error) {
        *error = why;
    }
    return ok;
}

void SerialLink::close()
{
    runOnLinkThread([this] { m_owner->closePort(); });
    dropQueuedOutput();
    m_txCond.notify_all();
    m_rxCond.notify_all();
}

QString SerialLink::deviceName() const
{
    std::lock_guard<std::mutex> lock(m_nameMutex);
    return m_device;
}

bool SerialLink::writeFrame(const QByteArray &frame, QString *error)
{
    return enqueue(frame, false, error);
}

bool SerialLink::writeRunFrame(const QByteArray &frame, QString *error)
{
    return enqueue(frame, true, error);
}

bool SerialLink::enqueue(const QByteArray &frame, bool runMove, QString *error)
{
    {
        std::unique_lock<std::mutex> lock(m_txMutex);
        const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
        const bool room = m_txCond.wait_until(lock, deadline, [&] {
            return !m_open.load() || m_shutDown.load()
                   || m_txBytes + frame.size() <= kTxCapacityBytes;
        });
        if (m_shutDown.load()) {
            if (error)
                *error = QStringLiteral("link shut down");
            return false;
        }
        if (!m_open.load()) {
            if (error)
                *error = QStringLiteral("port is closed");
            return false;
        }
        if (!room) {
            if (error)
                *error = QStringLiteral("Write timeout");
            return false;
        }
        if (!runMove)
            dropWaitingJog(frame);
        if (runMove || !replaceWaitingMove(frame)) {
            m_txQueue.push_back({frame, runMove});
            m_txBytes += frame.size();
            m_runMovesQueued += runMove ? 1 : 0;
        }
    }
    m_owner->requestPump();
    return true;
}

bool SerialLink::replaceWaitingMove(const QByteArray &frame)
{
    if (!m_coalescing.load() || !isOneServoMove(frame))
        return false;

    // Only one-servo moves of other servos may stand after the one replaced, so the new
    // position never overtakes a frame of another kind.
    for (auto it = m_txQueue.rbegin(); it != m_txQueue.rend(); ++it) {
        if (!isOneServoMove(it->bytes))
            return false;
        if (it->bytes[7] == frame[7]) {
            // A number box sends its move twice on purpose; a repeat is never swallowed.
            if (it->bytes == frame)
                return false;
            it->bytes = frame;
            return true;
        }
    }
    return false;
}

void SerialLink::dropWaitingJog(const QByteArray &frame)
{
    if (!m_coalescing.load() || !isJogStep(frame))
        return;
    // The newest jog goes to the back, behind whatever was written before it; the one it
    // replaces is dropped, not moved, so it never overtakes a stop or a reset.
    const auto waiting = std::find_if(m_txQueue.begin(), m_txQueue.end(),
                                      [](const Outgoing &o) { return isJogStep(o.bytes); });
    if (waiting == m_txQueue.end())
        return;
    m_txBytes -= waiting->bytes.size();
    m_txQueue.erase(waiting);
}

void SerialLink::setLineRate(int bytesPerSecond)
{
    m_lineRate = std::max(0, bytesPerSecond);
}

bool SerialLink::takeNextFrame(QByteArray *frame)
{
    std::lock_guard<std::mutex> lock(m_txMutex);
    if (m_txQueue.empty())
        return false;
    m_runMovesQueued -= m_txQueue.front().runMove ? 1 : 0;
    *frame = std::move(m_txQueue.front().bytes);
    m_txQueue.pop_front();
    m_txBytes -= frame->size();
    // Counted as on its way in the same step that takes it from the queue: a wait for the
    // output to go out never finds the frame in neither place.
    m_portPending += frame->size();
    return true;
}

bool SerialLink::waitForRunRoom(int frameBytes)
{
    std::unique_lock<std::mutex> lock(m_txMutex);
    const quint64 drops = m_runDrops;
    const auto free = [&] {
        return !m_open.load() || m_shutDown.load() || m_runDrops != drops
               || (m_runMovesQueued == 0 && m_txBytes + frameBytes <= kTxCapacityBytes);
    };
    if (free())
        return false;
    m_txCond.wait(lock, free);
    return true;
}

std::chrono::microseconds SerialLink::lineTime(int bytes) const
{
    const int rate = m_lineRate.load();
    return std::chrono::microseconds(rate > 0 ? qint64(bytes) * 1000000 / rate : 0);
}

void SerialLink::dropRunMoves()
{
    {
        std::lock_guard<std::mutex> lock(m_txMutex);
        for (auto it = m_txQueue.begin(); it != m_txQueue.end();) {
            if (it->runMove) {
                m_txBytes -= it->bytes.size();
                it = m_txQueue.erase(it);
            } else {
                ++it;
            }
        }
        m_runMovesQueued = 0;
        ++m_runDrops;
    }
    m_txCond.notify_all();
}

void SerialLink::notifyTxProgress()
{
    { std::lock_guard<std::mutex> lock(m_txMutex); }
    m_txCond.notify_all();
}

void SerialLink::waitForWritten()
{
    // Our queue and QSerialPort's buffer first, then what the driver still holds: by its
    // own count where the system gives one, else for as long as the line needs to send
    // what was handed over, at its rate.
    const auto deadline = Clock::now() + std::chrono::milliseconds(3000);
    const auto cutShort = [&] { return !m_open.load() || m_shutDown.load(); };
    std::unique_lock<std::mutex> lock(m_txMutex);
    m_txCond.wait_until(lock, deadline, [&] {
        return cutShort() || (m_txQueue.empty() && m_portPending.load() == 0);
    });
    if (cutShort())
        return;
    if (linedriver::queuedBytes(m_handle.load())) {
        lock.unlock();
        while (!cutShort() && Clock::now() < deadline
               && linedriver::queuedBytes(m_handle.load()).value_or(0) > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    m_txCond.wait_until(lock, std::min(deadline, m_lineFreeAt.load()), cutShort);
}

bool SerialLink::countsDriverQueue() const
{
    return m_open.load() && linedriver::queuedBytes(m_handle.load()).has_value();
}

void SerialLink::discardInput()
{
    if (m_open.load() && !m_shutDown.load())
        runOnLinkThread([this] { m_owner->discardInput(); });
    std::lock_guard<std::mutex> lock(m_rxMutex);
    m_rx.clear();
}

int SerialLink::bufferedInput() const
{
    std::lock_guard<std::mutex> lock(m_rxMutex);
    return m_rx.size();
}

void SerialLink::appendReceived(const QByteArray &bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_rxMutex);
        m_rx.append(bytes);
        if (m_rx.size() > kRxCapacityBytes)
            m_rx.remove(0, m_rx.size() - kRxCapacityBytes);
    }
    m_rxCond.notify_all();
}

void SerialLink::setOpenState(bool open, PortHandle handle)
{
    m_handle = handle;
    {
        std::lock_guard<std::mutex> lock(m_rxMutex);
        m_open = open;
    }
    m_rxCond.notify_all();
    m_txCond.notify_all();
}

QByteArray SerialLink::readUntilQuiet(int quietMs)
{
    QByteArray out;
    std::unique_lock<std::mutex> lock(m_rxMutex);
    const auto cut = [this] { return !m_open.load() || m_shutDown.load(); };
    if (cut())
        return out;
    auto deadline = Clock::now() + std::chrono::milliseconds(quietMs);
    for (;;) {
        if (!m_rx.isEmpty()) {
            const int take = qMin(m_rx.size(), kMaxReadBytes - out.size());
            out.append(m_rx.constData(), take);
            m_rx.remove(0, take);
            if (out.size() >= kMaxReadBytes)
                break;
            deadline = Clock::now() + std::chrono::milliseconds(quietMs);
        }
        if (cut())
            return QByteArray();
        if (m_rxCond.wait_until(lock, deadline, [&] { return !m_rx.isEmpty() || cut(); }))
            continue;
        // Quiet is judged by what reached this buffer, and on a busy machine the link's
        // thread may not have been served for all of the quiet time: the port is asked
        // once more before the line counts as quiet.
        lock.unlock();
        runOnLinkThread([this] { m_owner->takeWaitingInput(); });
        lock.lock();
        if (m_rx.isEmpty())
            break;
    }
    return cut() ? QByteArray() : out;
}

void SerialLink::shutDown()
{
    // Under both locks, so a wait that has just checked the flag cannot miss the wake-up.
    {
        std::lock_guard<std::mutex> lock(m_txMutex);
        m_shutDown = true;
        m_txQueue.clear();
        m_txBytes = 0;
        m_runMovesQueued = 0;
    }
    { std::lock_guard<std::mutex> lock(m_rxMutex); }
    m_txCond.notify_all();
    m_rxCond.notify_all();
}

#include "seriallink.moc"
