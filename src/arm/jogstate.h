#pragma once

#include "jogkeys.h"

#include <QtGlobal>

#include <atomic>

// The jog step now requested on X, Y and Z, written on the GUI thread and read by the
// tick. The three values live in one atomic word, so the tick never sends a frame that
// mixes the old step on one axis with the new step on another.
class JogState
{
public:
    void store(int x, int y, int z)
    {
        m_packed.store(quint32(quint8(qint8(x))) | quint32(quint8(qint8(y))) << 8
                       | quint32(quint8(qint8(z))) << 16);
    }
    jogkeys::JogStep load() const
    {
        const quint32 packed = m_packed.load();
        return {qint8(quint8(packed)), qint8(quint8(packed >> 8)), qint8(quint8(packed >> 16))};
    }
    bool isIdle() const { return m_packed.load() == 0; }

private:
    std::atomic<quint32> m_packed{0};
};
