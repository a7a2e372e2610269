#pragma once

// Controller frames written out byte by byte, as a test expects them on the wire or hands
// them to the board: header 0x55 0x55, length, command, parameters.
#include <QByteArray>

#include <array>
#include <initializer_list>

namespace armframes {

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
    return frame(0x0C);
}

// One-servo move in the shortest time.
inline QByteArray move(int id, int position)
{
    return bytes({0x55, 0x55, 0x08, 0x03, 1, 0, 0, id, position & 0xFF, position >> 8});
}

inline QByteArray emptyMove()
{
    return frame(0x03);
}

// All six servos to `p` in `timeMs`.
inline QByteArray moveAll(int timeMs, const std::array<int, 6> &p)
{
    QByteArray out = bytes({0x55, 0x55, 0x17, 0x03, 6, timeMs & 0xFF, timeMs >> 8});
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
    return frame(0x04, {x & 0xFF, y & 0xFF, z & 0xFF});
}

inline QByteArray devSet(int id, int byte)
{
    return frame(0x0A, {id, byte});
}

// Frame `index` of `count` stored in `slot`: all six servos to `p` in `timeMs`.
inline QByteArray download(int slot, int count, int index, int timeMs, const std::array<int, 6> &p)
{
    QByteArray out = bytes({0x55, 0x55, 0x1A, 0x19, slot, count, index, 6, timeMs & 0xFF, timeMs >> 8});
    for (int i = 0; i < 6; ++i)
        out += bytes({i + 1, p[size_t(i)] & 0xFF, p[size_t(i)] >> 8});
    return out;
}

} // namespace armframes
