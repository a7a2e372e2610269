/*
 * Builds the byte frames sent to the servo controller and picks its answers out of raw reads. The
 * builders only list parameter values, splitting wide ones into bytes but checking no ranges;
 * buildFrame does the checking and adds header, length and command. On the way back getCmdList
 * cuts a read into frames, and each reply reader takes its values from the first frame that has
 * its command and enough bytes. Nothing here keeps state between calls.
 */
#include "protocol.h"

#include <QStringList>

namespace proto {

// On failure only `error` is filled and `bytes` stays empty, so a value that does not fit is
// refused rather than cut to its low eight bits.
Frame buildFrame(int command, const Params &params)
{
    Frame out;
    // The length byte counts itself and the command besides the parameters, so 253 parameters are
    // the most a frame can hold.
    const qint64 length = qint64(params.size()) + 2;
    if (command < 0 || command > 255) {
        out.error = QStringLiteral("command %1 does not fit in a byte").arg(command);
        return out;
    }
    if (length > 255) {
        out.error = QStringLiteral("%1 parameters do not fit in one frame").arg(params.size());
        return out;
    }
    for (int i = 0; i < params.size(); ++i) {
        if (params[i] < 0 || params[i] > 255) {
            out.error = QStringLiteral("byte must be in range(0, 256): parameter %1 is %2")
                            .arg(i)
                            .arg(params[i]);
            return out;
        }
    }
    QByteArray bytes;
    bytes.reserve(int(length) + 2);
    bytes.append(char(0x55));
    bytes.append(char(0x55));
    bytes.append(char(length));
    bytes.append(char(command));
    for (qint64 v : params)
        bytes.append(char(v));
    out.bytes = bytes;
    return out;
}

QString frameText(const QByteArray &frame)
{
    QStringList parts;
    parts.reserve(frame.size());
    for (char c : frame)
        parts << QString::number(quint8(c));
    return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
}

// Skips noise one byte at a time until a header appears, and leaves out a frame cut off by the end
// of the data. Frames can be as short as the two header bytes (length 0), so callers check the
// size before indexing.
QList<QByteArray> getCmdList(const QByteArray &data)
{
    QList<QByteArray> frames;
    const int n = data.size();
    int cursor = 0;
    while (cursor < n) {
        if (cursor + 1 < n && quint8(data[cursor]) == 0x55 && quint8(data[cursor + 1]) == 0x55) {
            if (cursor + 2 >= n)
                break;
            const int length = quint8(data[cursor + 2]);
            // The length leaves out the two header bytes: 55 55 02 plus a command has length 2 and
            // takes four bytes.
            if (cursor + length + 2 > n)
                break;
            frames.append(data.mid(cursor, length + 2));
            cursor += length + 2;
        } else {
            ++cursor;
        }
    }
    return frames;
}

// -1 becomes 255 and -128 becomes 128. Anything below -128 passes unchanged, still negative, and
// buildFrame then refuses it.
qint64 to_signed_byte(qint64 value)
{
    if (value < 0 && value >= -128)
        return 256 + value;
    return value;
}

int unsigned_to_signed(int data)
{
    if (data >= 128 && data <= 255)
        return data - 256;
    return data;
}

void appendU16(Params &params, qint64 value)
{
    // Low byte first: 1500 gives 220, 5. The high part is not masked, so a negative value or one
    // above 65535 leaves a parameter outside 0 to 255 for buildFrame to refuse.
    params << (value & 0xFF) << (value >> 8);
}

Params oneServoMove(int id, qint64 position)
{
    Params p{1, 0, 0, id};
    appendU16(p, position);
    return p;
}

static void appendPositions(Params &p, const Positions &positions)
{
    for (int i = 0; i < kServoCount; ++i) {
        p << (i + 1);
        appendU16(p, positions[size_t(i)]);
    }
}

Params frameMove(qint64 durationMs, const Positions &positions)
{
    Params p{kServoCount};
    appendU16(p, durationMs);
    appendPositions(p, positions);
    return p;
}

Params centreMove(int centre)
{
    Positions all;
    all.fill(centre);
    return frameMove(1000, all);
}

Params jogStep(int x, int y, int z)
{
    return Params{to_signed_byte(x), to_signed_byte(y), to_signed_byte(z)};
}

Params runStoredGroup(int slot)
{
    return Params{slot, 1, 0};
}

Params deviationSet(int id, int deviation)
{
    return Params{id, to_signed_byte(deviation)};
}

Params deviationStore(const SixValues &deviations)
{
    Params p;
    for (int i = 0; i < kServoCount; ++i)
        p << (i + 1) << to_signed_byte(deviations[size_t(i)]);
    return p;
}

Params downloadFrame(int slot, qint64 count, qint64 index, qint64 durationMs,
                     const Positions &positions)
{
    // Slot, count and index take one byte each, so buildFrame refuses a count above 255.
    Params p{slot, count, index, kServoCount};
    appendU16(p, durationMs);
    appendPositions(p, positions);
    return p;
}

static int byteAt(const QByteArray &data, int i)
{
    return quint8(data[i]);
}

// The answer to `command` among the bytes of one read. Taking bytes at fixed places of the
// read itself would turn noise ahead of the answer, or a reply left over from an earlier
// exchange, into values that are then shown and sent back to the arm. A frame of another
// command never stands in for the answer: it is another exchange's reply, or noise that
// happens to begin with a header, as a line flooded with bytes is full of.
static std::optional<QByteArray> replyFrame(const QByteArray &read, int command, int minSize)
{
    for (const QByteArray &frame : getCmdList(read)) {
        // The size test comes first: it keeps byteAt(frame, 3) and the caller's fixed offsets
        // inside the frame.
        if (frame.size() >= minSize && byteAt(frame, 3) == command)
            return frame;
    }
    return std::nullopt;
}

std::optional<int> readVersionReply(const QByteArray &read)
{
    const std::optional<QByteArray> frame = replyFrame(read, CMD_READ_VER, 6);
    if (!frame)
        return std::nullopt;
    return byteAt(*frame, 4);
}

std::optional<SixValues> readDeviationReply(const QByteArray &read)
{
    const std::optional<QByteArray> frame = replyFrame(read, CMD_READ_DEV, 16);
    if (!frame)
        return std::nullopt;
    SixValues raw;
    // Each value follows its servo's id, at offsets 5, 7 and so on to 15, hence the minimum of 16
    // bytes. Values stay unsigned here; unsigned_to_signed turns 253 into -3.
    for (int i = 0; i < kServoCount; ++i)
        raw[size_t(i)] = byteAt(*frame, 5 + 2 * i);
    return raw;
}

std::optional<Positions> readAngleReply(const QByteArray &read)
{
    const std::optional<QByteArray> frame = replyFrame(read, CMD_READ_ANGLE, 22);
    if (!frame)
        return std::nullopt;
    Positions pos;
    for (int i = 0; i < kServoCount; ++i) {
        const int at = 5 + 3 * i;
        // Three bytes a servo, id then low and high byte: 220 and 5 give 1500.
        pos[size_t(i)] = byteAt(*frame, at) | (byteAt(*frame, at + 1) << 8);
    }
    return pos;
}

bool hasEraseAck(const QByteArray &reply)
{
    for (const QByteArray &frame : getCmdList(reply)) {
        // Only a frame without parameters counts, unlike the replies above, which may be longer
        // than their minimum.
        if (frame.size() == 4 && quint8(frame[3]) == CMD_FULL_ACTION_ERASE)
            return true;
    }
    return false;
}

} // namespace proto
