/*
 * Turns a reply into what goes on the line under a chosen fault, and maps faults to their text
 * names and back. One table serves both directions and the name list, while the stray-byte
 * generator feeds both garbage faults and the flood bursts. The caller owns the random generator,
 * so the same seed and call order give the same bytes.
 */
#include "armfault.h"

#include <array>
#include <utility>

namespace {

const std::array<std::pair<ArmFault, const char *>, 7> kNames{{
    {ArmFault::None, "none"},
    {ArmFault::Silent, "silent"},
    {ArmFault::GarbageBefore, "garbage-before"},
    {ArmFault::GarbageInstead, "garbage-instead"},
    {ArmFault::Short, "short"},
    {ArmFault::Late, "late"},
    {ArmFault::Flood, "flood"},
}};

constexpr int kMaxStrayBefore = 8;
constexpr int kFloodChunk = 512;

} // namespace

QString armFaultName(ArmFault fault)
{
    for (const auto &[f, name] : kNames) {
        if (f == fault)
            return QString::fromLatin1(name);
    }
    return {};
}

// An unknown name returns false and leaves `*fault` as it was; the match is case-sensitive.
bool armFaultFromName(const QString &name, ArmFault *fault)
{
    for (const auto &[f, n] : kNames) {
        if (name == QLatin1String(n)) {
            *fault = f;
            return true;
        }
    }
    return false;
}

QStringList armFaultNames()
{
    QStringList out;
    for (const auto &entry : kNames)
        out << QString::fromLatin1(entry.second);
    return out;
}

QByteArray strayBytes(int count, std::mt19937 &rng)
{
    // 0..254 shifted past 0x55 covers every other byte value evenly.
    std::uniform_int_distribution<int> pick(0, 254);
    QByteArray out(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        const int v = pick(rng);
        // 0x54 stays 0x54, 0x55 becomes 0x56 and 254 becomes 255.
        out[i] = char(v >= 0x55 ? v + 1 : v);
    }
    return out;
}

QByteArray floodChunk(std::mt19937 &rng)
{
    return strayBytes(kFloodChunk, rng) + QByteArray::fromHex("5555");
}

ShapedReply shapeReply(const QByteArray &reply, ArmFault fault, int lateMs, std::mt19937 &rng)
{
    // With no reply due, even the garbage faults send nothing.
    if (reply.isEmpty())
        return {};
    switch (fault) {
    case ArmFault::None:
        return {reply, 0};
    case ArmFault::Silent:
    // Flood bytes come from floodChunk() instead, independent of replies.
    case ArmFault::Flood:
        return {};
    case ArmFault::GarbageBefore: {
        std::uniform_int_distribution<int> len(1, kMaxStrayBefore);
        return {strayBytes(len(rng), rng) + reply, 0};
    }
    case ArmFault::GarbageInstead:
        return {strayBytes(reply.size(), rng), 0};
    case ArmFault::Short:
        // Rounds down: 7 bytes leave 3, and a single byte leaves none, so nothing is sent.
        return {reply.left(reply.size() / 2), 0};
    case ArmFault::Late:
        return {reply, lateMs};
    }
    return {reply, 0};
}
