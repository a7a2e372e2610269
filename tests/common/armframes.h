#pragma once

// Controller frames written out byte by byte, as a test expects them on the wire or hands
// them to the board: header 0x55 0x55, length, command, parameters.
#include <QByteArray>

#include <array>
#include <initializer_list>

namespace armframes {

// The command bytes the tests look for on the wire.
namespace cmd {
constexpr int kReadVersion = 0x01;
constexpr int kReadDeviation = 0x02;
constexpr int kMove = 0x03;
constexpr int kJog = 0x04;
constexpr int kRunStored = 0x06;
constexpr int kStopStored = 0x07;
constexpr int kErase = 0x08;
constexpr int kTrim = 0x0A;
constexpr int kStoreDeviations = 0x0B;
constexpr int kReset = 0x0C;
constexpr int kReadAngle = 0x0D;
constexpr int kDownload = 0x19;
} // namespace cmd

inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// A frame of `command` carrying `params`.
inline QByteArray frame(int command, std::initializer_list<int> params = {})
{
    return bytes({0x55, 0x55, int(params.size()) + 2, command}) + bytes(params);
}

inline QByteArray reset()
{
    return frame(cmd::kReset);
}

// One-servo move in the shortest time.
inline QByteArray move(int id, int position)
{
    return bytes({0x55, 0x55, 0x08, cmd::kMove, 1, 0, 0, id, position & 0xFF, position >> 8});
}

inline QByteArray emptyMove()
{
    return frame(cmd::kMove);
}

// All six servos to `p` in `timeMs`.
inline QByteArray moveAll(int timeMs, const std::array<int, 6> &p)
{
    QByteArray out = bytes({0x55, 0x55, 0x17, cmd::kMove, 6, timeMs & 0xFF, timeMs >> 8});
    for (int i = 0; i < 6; ++i)
        out += bytes({i + 1, p[size_t(i)] & 0xFF, p[size_t(i)] >> 8});
    return out;
}

// All six servos to `centre` in 1000 ms.
inline QByteArray centre(int centre)
{
    return moveAll(1000, {{centre, centre, centre, centre, centre, centre}});
}

inline QByteArray jog(int x, int y, int z)
{
    return frame(cmd::kJog, {x & 0xFF, y & 0xFF, z & 0xFF});
}

inline QByteArray devSet(int id, int byte)
{
    return frame(cmd::kTrim, {id, byte});
}

// Frame `index` of `count` stored in `slot`: all six servos to `p` in `timeMs`.
inline QByteArray download(int slot, int count, int index, int timeMs, const std::array<int, 6> &p)
{
    QByteArray out = bytes({0x55, 0x55, 0x1A, cmd::kDownload, slot, count, index, 6, timeMs & 0xFF, timeMs >> 8});
    for (int i = 0; i < 6; ++i)
        out += bytes({i + 1, p[size_t(i)] & 0xFF, p[size_t(i)] >> 8});
    return out;
}

// The controller's answer to a read of the angles: servo ID 1 to 6 each followed by its
// position, low byte first (positions at bytes 5-6, 8-9, ..., 20-21). A `size` other than
// 22 cuts the reply short or pads it with zero bytes.
inline QByteArray angleReply(const std::array<int, 6> &p, int size = 22)
{
    QByteArray out = bytes({0x55, 0x55, 0x14, cmd::kReadAngle});
    for (int i = 0; i < 6; ++i)
        out += bytes({i + 1, p[size_t(i)] & 0xFF, p[size_t(i)] >> 8});
    return size > out.size() ? out + QByteArray(size - out.size(), '\0') : out.left(size);
}

// The controller's answer to a read of the deviations: servo ID 1 to 6 each followed by
// its raw byte (bytes 5, 7, ..., 15).
inline QByteArray deviationReply(const std::array<int, 6> &raw)
{
    QByteArray out = bytes({0x55, 0x55, 0x0E, cmd::kReadDeviation});
    for (int id = 1; id <= 6; ++id)
        out += bytes({id, raw[size_t(id - 1)]});
    return out;
}

// The 16-bit value at `at`, low byte first.
inline int u16At(const QByteArray &b, int at)
{
    return quint8(b.at(at)) | (quint8(b.at(at + 1)) << 8);
}

} // namespace armframes
