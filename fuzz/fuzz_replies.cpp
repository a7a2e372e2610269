// The bytes a controller (or line noise) sends back: the frame splitter and every reply
// reader must take any input and give answers that follow from the bytes alone.
#include "fuzzcheck.h"
#include "protocol.h"

#include <cstddef>
#include <cstdint>

namespace {

bool isHeaderAt(const QByteArray &data, int i)
{
    return i + 1 < data.size() && quint8(data[i]) == 0x55 && quint8(data[i + 1]) == 0x55;
}

// Every frame lies inside the input, in order and without overlap; it starts with
// 0x55 0x55 and is as long as its length byte says. Bytes skipped before a frame hold no
// header, and the first header after the last frame begins a frame the input cuts short.
void checkSplitter(const QByteArray &input)
{
    const QList<QByteArray> frames = proto::getCmdList(input);
    int from = 0;
    for (const QByteArray &frame : frames) {
        FUZZ_CHECK(frame.size() >= 2 && quint8(frame[0]) == 0x55 && quint8(frame[1]) == 0x55,
                   "a frame starts with 0x55 0x55");
        // The earliest place at or after the previous frame's end: a correct splitter put
        // the frame there, since any earlier copy would start with a header it skipped.
        const int at = input.indexOf(frame, from);
        FUZZ_CHECK(at >= 0, "a frame is a piece of the input after the previous frame");
        for (int i = from; i < at; ++i)
            FUZZ_CHECK(!isHeaderAt(input, i), "no header is skipped between frames");
        // A length byte of 0 or 1 states a frame shorter than its own header; the length
        // byte is then the one that follows the header in the input.
        FUZZ_CHECK(at + 2 < input.size(), "a frame's length byte is in the input");
        FUZZ_CHECK(frame.size() == quint8(input[at + 2]) + 2, "a frame has its stated length");
        from = at + frame.size();
    }
    for (int i = from; i < input.size(); ++i) {
        if (!isHeaderAt(input, i))
            continue;
        FUZZ_CHECK(i + 2 >= input.size() || i + quint8(input[i + 2]) + 2 > input.size(),
                   "a header left after the last frame begins a truncated frame");
        break;
    }
}

// Whether the input holds, at `at`, a whole frame of `command` at least `minSize` bytes
// long: a header, a length byte whose frame fits in the input, the command byte.
bool replyFrameAt(const QByteArray &input, int at, int command, int minSize)
{
    if (!isHeaderAt(input, at) || at + 3 >= input.size())
        return false;
    const int size = quint8(input[at + 2]) + 2;
    return size >= minSize && at + size <= input.size() && quint8(input[at + 3]) == command;
}

// Whether the input holds a frame of `command`, long enough, from whose first byte the
// reader's positions give exactly `read`.
template <typename Value, typename ValuesAt>
bool comesFromAFrame(const QByteArray &input, int command, int minSize, ValuesAt valuesAt,
                     const Value &read)
{
    for (int at = 0; at < input.size(); ++at) {
        if (replyFrameAt(input, at, command, minSize) && valuesAt(input, at) == read)
            return true;
    }
    return false;
}

// Whether the splitter finds a frame of `command` that is long enough: then a reader must
// answer.
bool splitterFindsReply(const QByteArray &input, int command, int minSize)
{
    for (const QByteArray &frame : proto::getCmdList(input)) {
        if (frame.size() >= minSize && quint8(frame[3]) == command)
            return true;
    }
    return false;
}

int versionAt(const QByteArray &input, int at)
{
    return quint8(input[at + 4]);
}

proto::SixValues deviationsAt(const QByteArray &input, int at)
{
    proto::SixValues raw;
    for (int i = 0; i < 6; ++i)
        raw[size_t(i)] = quint8(input[at + 5 + 2 * i]);
    return raw;
}

proto::Positions anglesAt(const QByteArray &input, int at)
{
    proto::Positions pos;
    for (int i = 0; i < 6; ++i) {
        const int p = at + 5 + 3 * i;
        pos[size_t(i)] = quint8(input[p]) | quint8(input[p + 1]) << 8;
    }
    return pos;
}

// A reader answers exactly when the input holds its reply frame, and every value it gives
// comes from a frame of the request's command present in the input, never from noise.
void checkReaders(const QByteArray &input)
{
    const auto version = proto::readVersionReply(input);
    FUZZ_CHECK(version.has_value() == splitterFindsReply(input, proto::CMD_READ_VER, 6),
               "a version reply is a frame of command 1 of at least six bytes");
    if (version)
        FUZZ_CHECK(comesFromAFrame(input, proto::CMD_READ_VER, 6, versionAt, *version),
                   "the servo type is byte 4 of a version frame in the input");

    const auto deviations = proto::readDeviationReply(input);
    FUZZ_CHECK(deviations.has_value() == splitterFindsReply(input, proto::CMD_READ_DEV, 16),
               "a deviation reply is a frame of command 2 of at least 16 bytes");
    if (deviations) {
        FUZZ_CHECK(comesFromAFrame(input, proto::CMD_READ_DEV, 16, deviationsAt, *deviations),
                   "deviation i is byte 5 + 2i of a deviation frame in the input");
        for (int raw : *deviations) {
            const int value = proto::unsigned_to_signed(raw);
            FUZZ_CHECK(value >= -128 && value <= 127, "a deviation is a signed byte");
            FUZZ_CHECK(proto::to_signed_byte(value) == raw, "the signed byte goes back whole");
        }
    }

    const auto angles = proto::readAngleReply(input);
    FUZZ_CHECK(angles.has_value() == splitterFindsReply(input, proto::CMD_READ_ANGLE, 22),
               "an angle reply is a frame of command 13 of at least 22 bytes");
    if (angles)
        FUZZ_CHECK(comesFromAFrame(input, proto::CMD_READ_ANGLE, 22, anglesAt, *angles),
                   "position i is the 16-bit value at 5 + 3i of an angle frame in the input");

    bool ack = false;
    for (const QByteArray &frame : proto::getCmdList(input))
        ack = ack || (frame.size() == 4 && quint8(frame[3]) == proto::CMD_FULL_ACTION_ERASE);
    FUZZ_CHECK(proto::hasEraseAck(input) == ack,
               "the erase is acknowledged exactly by a 4-byte frame of command 8");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    checkSplitter(input);
    checkReaders(input);
    return 0;
}
