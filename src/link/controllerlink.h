#pragma once

#include "protocol.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <mutex>

// Why a port did not open.
struct PortOpenError {
    enum class Kind {
        Other,
        InUse,    // another program holds the port
        NoAccess, // the user may not use the device
    };
    Kind kind = Kind::Other;
    QString message; // the system's own words
};

// The window's face of the connection to the arm's controller. Every member may be called
// from the GUI thread, the worker and the tick; reads happen on the worker only.
class ControllerLink
{
public:
    virtual ~ControllerLink() = default;

    virtual bool open(const QString &device, PortOpenError *error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Queues one whole frame; never interleaved with a frame from another thread.
    // Returns false with a reason when the frame could not be queued in time.
    virtual bool writeFrame(const QByteArray &frame, QString *error) = 0;
    // Waits (bounded) until every queued byte has left for the device.
    virtual void waitForWritten() = 0;
    // Drops every byte received and not yet read.
    virtual void discardInput() = 0;
    // Reads all bytes that arrive until `quietMs` pass without a new byte; empty when the
    // port is closed or closes meanwhile. Worker only.
    virtual QByteArray readUntilQuiet(int quietMs = 50) = 0;
    // The program is ending: every wait under way returns at once, and from now on the
    // link writes nothing and waits for nothing (reads give nothing), so no thread is held
    // by the line. The port itself goes with the process.
    virtual void shutDown() = 0;

    // The moves of an online run. A run move waits in the queue like any frame, but the
    // run never queues its next move while one still waits there (waitForRunRoom), and a
    // stop takes back the one not yet handed to the line (dropRunMoves), so that what the
    // stop writes next goes out next. A link without a queue of its own writes them as
    // any frame.
    virtual bool writeRunFrame(const QByteArray &frame, QString *error) { return writeFrame(frame, error); }
    // Waits until no run move waits in the queue and `frameBytes` more fit in it; whether
    // it had to wait. A drop, a close or shutDown() ends the wait.
    virtual bool waitForRunRoom(int frameBytes)
    {
        Q_UNUSED(frameBytes);
        return false;
    }
    virtual void dropRunMoves() {}
    // How long the line needs to carry `bytes`; none where the link does not know its rate.
    virtual std::chrono::microseconds lineTime(int bytes) const
    {
        Q_UNUSED(bytes);
        return std::chrono::microseconds(0);
    }

    // Frames and writes one command: nothing while closed; a value that does not fit its
    // byte refuses the whole frame; failures are logged ("erro:"), never reported.
    void writeComData(int command, const proto::Params &params);
    // The same for a move of an online run (writeRunFrame).
    void writeRunData(int command, const proto::Params &params);

    // Called when the device ends the connection by itself (a pulled cable), with the
    // device's name, once the link has closed the port; on the thread that noticed. Once
    // an empty handler is set, the old one is no longer called.
    using LossHandler = std::function<void(const QString &device)>;
    void setLossHandler(LossHandler handler);

protected:
    void reportLoss(const QString &device);

private:
    using FrameWriter = bool (ControllerLink::*)(const QByteArray &frame, QString *error);
    void send(int command, const proto::Params &params, FrameWriter write);

    std::mutex m_lossMutex;
    LossHandler m_lossHandler;
};
