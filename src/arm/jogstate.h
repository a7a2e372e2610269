#pragma once

#include "jogkeys.h"

#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <optional>

// The jog step now requested on X, Y and Z, written on the GUI thread and read by the
// tick. The three values live in one atomic word, so the tick never sends a frame that
// mixes the old step on one axis with the new step on another.
//
// A step is sent under the lock that a new step is stored under. A tick that read the
// step just before a key was pressed or let go has sent its frame by the time the new step
// is stored, and the frame the press sends at once goes after it: the line never carries
// an older step behind a newer one.
class JogState
{
public:
    void store(int x, int y, int z)
    {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        m_packed.store(quint32(quint8(qint8(x))) | quint32(quint8(qint8(y))) << 8
                       | quint32(quint8(qint8(z))) << 16);
    }
    jogkeys::JogStep load() const { return unpack(m_packed.load()); }
    // The step to repeat, or nothing when idle, from one reading: a release between a
    // test of the values and a second load would turn the repeat into a zero step.
    std::optional<jogkeys::JogStep> held() const
    {
        const quint32 packed = m_packed.load();
        if (packed == 0)
            return std::nullopt;
        return unpack(packed);
    }

    // Hands `send` the step to repeat (the tick); nothing while idle.
    template <typename Send>
    void sendHeld(Send &&send)
    {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        if (const std::optional<jogkeys::JogStep> step = held())
            send(*step);
    }
    // Hands `send` the step requested now, idle or not (the first frame of a press).
    template <typename Send>
    void sendCurrent(Send &&send)
    {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        send(load());
    }

private:
    static jogkeys::JogStep unpack(quint32 packed)
    {
        return {qint8(quint8(packed)), qint8(quint8(packed >> 8)), qint8(quint8(packed >> 16))};
    }

    std::atomic<quint32> m_packed{0};
    std::mutex m_sendMutex;
};
