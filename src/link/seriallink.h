#pragma once

#include "controllerlink.h"
#include "linedriver.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class QThread;
class PortOwner;

// The serial link on QtSerialPort: 9600 baud, 8N1, no flow control, DTR and RTS held
// inactive. One object (PortOwner) owns the QSerialPort for its whole life in the link's
// own thread; the GUI thread, the worker and the tick only queue frames and wait on the
// buffers below, so a frame is always written whole and never blocks its caller for
// more than the 50 ms write time-out.
class SerialLink : public QObject, public ControllerLink
{
    Q_OBJECT
public:
    static constexpr int kBaudRate = 9600;
    static constexpr int kWriteTimeoutMs = 50;
    // Room in the outgoing queue: about two seconds of the line. A frame that finds no
    // room within the write time-out is dropped rather than piling up stale commands.
    static constexpr int kTxCapacityBytes = 2048;
    // Received bytes kept for the worker; a controller that floods the line cannot grow
    // memory beyond this.
    static constexpr int kRxCapacityBytes = 64 * 1024;
    // A single read stops after this many bytes even if the line never falls quiet.
    static constexpr int kMaxReadBytes = 4096;
    // 9600 baud, 8N1: ten bits a byte.
    static constexpr int kLineBytesPerSecond = 960;
    // The driver gets the next frame when the line will be free within this time; frames
    // beyond it wait in the link's queue, where a newer move of the same servo replaces a
    // stale one instead of reaching the arm late.
    static constexpr int kDriverLeadMs = 10;

    explicit SerialLink(QObject *parent = nullptr);
    ~SerialLink() override;

    bool open(const QString &device, PortOpenError *error) override;
    void close() override;
    bool isOpen() const override { return m_open.load(); }
    bool writeFrame(const QByteArray &frame, QString *error) override;
    bool writeRunFrame(const QByteArray &frame, QString *error) override;
    bool waitForRunRoom(int frameBytes) override;
    void dropRunMoves() override;
    std::chrono::microseconds lineTime(int bytes) const override;
    void waitForWritten() override;
    void discardInput() override;
    QByteArray readUntilQuiet(int quietMs = 50) override;
    void shutDown() override;

    QString deviceName() const;
    // Bytes received and not yet read.
    int bufferedInput() const;
    // Whether the open port's driver tells how much it still holds; without it (the
    // portable link) the wait for written bytes is timed by the line's rate.
    bool countsDriverQueue() const;

    // Bytes a second the line carries; 0 feeds the driver without modelling the line (a
    // pseudo-terminal has no baud rate). Set before opening.
    void setLineRate(int bytesPerSecond);
    int lineRate() const { return m_lineRate.load(); }
    // Whether a waiting move is replaced by a newer one: a one-servo move by a newer move
    // of the same servo, a jog step by the next jog step. At most one jog step then waits
    // for the line, so a jog never outlasts what holds it by a queue of steps.
    void setCoalescing(bool on) { m_coalescing = on; }

private:
    friend class PortOwner;

    // A frame waiting for the line, and whether it is a move of an online run.
    struct Outgoing {
        QByteArray bytes;
        bool runMove = false;
    };

    bool enqueue(const QByteArray &frame, bool runMove, QString *error);
    // Replaces a waiting one-servo move of the same servo; false when there is none that
    // can be replaced without passing a frame of another kind.
    bool replaceWaitingMove(const QByteArray &frame);
    // Drops the jog step still waiting, when `frame` is a newer one.
    void dropWaitingJog(const QByteArray &frame);

    void runOnLinkThread(const std::function<void()> &work);
    // Forgets the frames waiting to go out (a new or a closed port).
    void dropQueuedOutput();

    // Called on the link thread by the owner.
    bool takeNextFrame(QByteArray *frame);
    void appendReceived(const QByteArray &bytes);
    void setOpenState(bool open, PortHandle handle);
    void notifyTxProgress();

    QThread *m_thread = nullptr;
    QObject *m_context = nullptr; // lives in the link's thread; receives the handovers
    std::mutex m_handoverMutex;
    std::condition_variable m_handoverDone;
    quint64 m_handoversPosted = 0;
    quint64 m_handoversDone = 0;
    PortOwner *m_owner = nullptr;

    std::atomic<bool> m_open{false};
    std::atomic<bool> m_shutDown{false};
    std::atomic<PortHandle> m_handle{};
    // When the line will have sent the last byte handed to the port, by its rate.
    std::atomic<std::chrono::steady_clock::time_point> m_lineFreeAt{};
    std::atomic<qint64> m_portPending{0}; // bytes handed to QSerialPort and not yet written
    std::atomic<int> m_lineRate{kLineBytesPerSecond};
    std::atomic<bool> m_coalescing{true};

    mutable std::mutex m_txMutex;
    std::condition_variable m_txCond; // room in the queue, or the queue drained
    std::deque<Outgoing> m_txQueue;
    int m_txBytes = 0;
    int m_runMovesQueued = 0;
    quint64 m_runDrops = 0; // counts dropRunMoves(), which ends every wait for run room

    mutable std::mutex m_rxMutex;
    std::condition_variable m_rxCond;
    QByteArray m_rx;

    mutable std::mutex m_nameMutex;
    QString m_device;
};
