/*
 * Builds a frame from a command, hands it to the link's writer and logs the outcome; run moves
 * differ only in the writer passed to send(). The loss handler is set and called under one mutex.
 */
#include "controllerlink.h"

#include "diag.h"

void ControllerLink::writeComData(int command, const proto::Params &params)
{
    send(command, params, &ControllerLink::writeFrame);
}

void ControllerLink::writeRunData(int command, const proto::Params &params)
{
    send(command, params, &ControllerLink::writeRunFrame);
}

void ControllerLink::send(int command, const proto::Params &params, FrameWriter write)
{
    if (!isOpen())
        return;
    const proto::Frame frame = proto::buildFrame(command, params);
    if (!frame.ok()) {
        diag::line(QStringLiteral("erro:%1").arg(frame.error));
        return;
    }
    QString error;
    // A call through a member pointer is still virtual, so a link's own writeRunFrame is used.
    if (!(this->*write)(frame.bytes, &error)) {
        diag::line(QStringLiteral("erro:%1").arg(error));
        return;
    }
    diag::line(QStringLiteral("cmd:%1").arg(proto::frameText(frame.bytes)));
}

void ControllerLink::setLossHandler(LossHandler handler)
{
    std::lock_guard<std::mutex> lock(m_lossMutex);
    m_lossHandler = std::move(handler);
}

void ControllerLink::reportLoss(const QString &device)
{
    // Called under the lock, so that once the handler is cleared no call is still under way.
    std::lock_guard<std::mutex> lock(m_lossMutex);
    // The mutex is not recursive, so the handler must not call setLossHandler().
    if (m_lossHandler)
        m_lossHandler(device);
}
