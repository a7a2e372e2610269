#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

#include <array>
#include <optional>

// The controller's framed command protocol: every byte layout on the wire.
// Host frame: 0x55 0x55, length (parameter count + 2), command, one-byte parameters.
namespace proto {

enum Command : int {
    CMD_READ_VER = 1,
    CMD_READ_DEV = 2,
    CMD_MULT_SERVO_MOVE = 3,
    CMD_XYZ_CONTROL = 4,
    CMD_FULL_ACTION_RUN = 6,
    CMD_FULL_ACTION_STOP = 7,
    CMD_FULL_ACTION_ERASE = 8,
    CMD_DEV_SET = 10,
    CMD_DOWNLOAD_DEV = 11,
    CMD_RESET = 12,
    CMD_READ_ANGLE = 13,
    CMD_ACTION_DOWNLOAD = 25,
};

constexpr int kServoCount = 6;
// Bytes of a frame besides its parameters: 0x55 0x55, the length and the command.
constexpr int kFrameOverhead = 4;
using Params = QVector<qint64>;
using Positions = std::array<int, kServoCount>;
using SixValues = std::array<int, kServoCount>;

struct Frame {
    QByteArray bytes; // the whole frame, empty when refused
    QString error;    // why the frame was refused
    bool ok() const { return error.isEmpty(); }
};

// Builds the whole frame and checks every value before anything may be written:
// a parameter outside 0..255 refuses the frame as a whole.
Frame buildFrame(int command, const Params &params);

// "[85, 85, 2, 12]": the frame as its decimal bytes, as the "cmd:" line shows it.
QString frameText(const QByteArray &frame);

// Splits received bytes into frames: a frame starts at 0x55 0x55 and runs for its
// length byte + 2; other bytes are skipped one by one; a truncated frame ends the scan.
QList<QByteArray> getCmdList(const QByteArray &data);

// -128..-1 to the byte that carries it (256 + v); any other value unchanged.
qint64 to_signed_byte(qint64 value);
// 128..255 to -128..-1; any other value unchanged.
int unsigned_to_signed(int data);

// Parameter lists as the senders build them. A 16-bit value goes low byte first; a value
// that does not fit makes its high byte leave 0..255, so the frame is refused whole.
void appendU16(Params &params, qint64 value);
Params oneServoMove(int id, qint64 position);
Params frameMove(qint64 durationMs, const Positions &positions);
Params centreMove(int centre);
Params jogStep(int x, int y, int z);
Params runStoredGroup(int slot);
Params deviationSet(int id, int deviation);
Params deviationStore(const SixValues &deviations);
Params downloadFrame(int slot, qint64 count, qint64 index, qint64 durationMs,
                     const Positions &positions);

// Reply readers over the bytes of one read. The reply is the first whole frame (as
// getCmdList finds them) that carries the request's command byte and is long enough for
// its layout; the byte positions count from that frame's first byte. Noise around it and
// frames of other commands are passed over; a read without such a frame is no reply.
std::optional<int> readVersionReply(const QByteArray &read);        // frame >= 6 bytes, byte 4
std::optional<SixValues> readDeviationReply(const QByteArray &read); // frame >= 16 bytes, raw bytes 5,7..15
std::optional<Positions> readAngleReply(const QByteArray &read);     // frame >= 22 bytes, u16 at 5,8..20
bool hasEraseAck(const QByteArray &reply); // a 4-byte frame whose command byte is 8

} // namespace proto
