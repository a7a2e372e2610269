#pragma once

#include <QByteArray>

// The values in a frame's bytes, as the controller's tables lay them out: 0x55 0x55, a
// length byte (the frame's size - 2), the command, then one-byte parameters; 16-bit values
// low byte first, signed values in two's complement.
namespace armwire {

constexpr int kHeaderSize = 4;

inline int signedByte(char c)
{
    return qint8(c);
}

inline int u16(const QByteArray &b, int at)
{
    return quint8(b.at(at)) | (quint8(b.at(at + 1)) << 8);
}

inline bool isWholeFrame(const QByteArray &bytes)
{
    return bytes.size() >= kHeaderSize && quint8(bytes.at(0)) == 0x55 && quint8(bytes.at(1)) == 0x55
           && quint8(bytes.at(2)) + 2 == bytes.size();
}

} // namespace armwire
