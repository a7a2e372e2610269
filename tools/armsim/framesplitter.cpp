#include "framesplitter.h"

namespace {
constexpr char kHeader = char(0x55);
// Length byte of the shortest frame: itself and the command byte.
constexpr int kMinLength = 2;
}

void FrameSplitter::feed(const QByteArray &bytes)
{
    m_buffer.append(bytes);
}

void FrameSplitter::skipGarbage()
{
    int skip = 0;
    for (;;) {
        const int left = m_buffer.size() - skip;
        if (left == 0)
            break;
        if (m_buffer.at(skip) != kHeader) {
            ++skip;
            continue;
        }
        if (left >= 2 && m_buffer.at(skip + 1) != kHeader) {
            ++skip;
            continue;
        }
        // A length byte too small for a command cannot belong to a frame either.
        if (left >= 3 && quint8(m_buffer.at(skip + 2)) < kMinLength) {
            ++skip;
            continue;
        }
        break;
    }
    if (skip > 0) {
        m_garbage.append(m_buffer.left(skip));
        m_buffer.remove(0, skip);
    }
}

bool FrameSplitter::next(QByteArray *frame)
{
    skipGarbage();
    if (m_buffer.size() < 3)
        return false;
    const int total = quint8(m_buffer.at(2)) + 2;
    if (m_buffer.size() < total)
        return false;
    *frame = m_buffer.left(total);
    m_buffer.remove(0, total);
    return true;
}

void FrameSplitter::dropPartial()
{
    if (m_buffer.isEmpty())
        return;
    m_garbage.append(m_buffer.at(0));
    m_buffer.remove(0, 1);
    skipGarbage();
}

QByteArray FrameSplitter::takeGarbage()
{
    skipGarbage();
    QByteArray out;
    out.swap(m_garbage);
    return out;
}
