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
    // Whether a frame may start at `at`, as far as the bytes there tell: two header bytes,
    // then a length byte big enough for a command.
    const auto mayStartFrame = [this](int at) {
        const int left = m_buffer.size() - at;
        return m_buffer.at(at) == kHeader && (left < 2 || m_buffer.at(at + 1) == kHeader)
               && (left < 3 || quint8(m_buffer.at(at + 2)) >= kMinLength);
    };
    int skip = 0;
    while (skip < m_buffer.size() && !mayStartFrame(skip))
        ++skip;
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
    return takeGarbageBeforeFrame();
}

QByteArray FrameSplitter::takeGarbageBeforeFrame()
{
    QByteArray out;
    out.swap(m_garbage);
    return out;
}

QByteArray FrameSplitter::takeAll()
{
    QByteArray out = m_garbage + m_buffer;
    m_garbage.clear();
    m_buffer.clear();
    return out;
}
