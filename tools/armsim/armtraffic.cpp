/*
 * Turns recorded traffic into readable text, one item at a time or as a whole CSV table.
 * trafficCsv passes each item to describeTraffic, which settles floods, stray bytes and malformed
 * frames first and only then splits a whole frame into its command byte and parameters. The
 * direction decides which decoder reads those parameters, since a command and its reply are laid
 * out differently. Nothing is kept between calls, so the result depends on the arguments alone.
 */
#include "armtraffic.h"

#include "armboard.h"
#include "armwire.h"

#include <QStringList>

using armwire::signedByte;
using armwire::u16;

namespace {

QString commandName(int command)
{
    switch (command) {
    case ArmBoard::ReadVersion: return QStringLiteral("CMD_READ_VER");
    case ArmBoard::ReadDeviations: return QStringLiteral("CMD_READ_DEV");
    case ArmBoard::MultiServoMove: return QStringLiteral("CMD_MULT_SERVO_MOVE");
    case ArmBoard::XyzControl: return QStringLiteral("CMD_XYZ_CONTROL");
    case ArmBoard::GroupRun: return QStringLiteral("CMD_FULL_ACTION_RUN");
    case ArmBoard::GroupStop: return QStringLiteral("CMD_FULL_ACTION_STOP");
    case ArmBoard::GroupEraseAll: return QStringLiteral("CMD_FULL_ACTION_ERASE");
    case ArmBoard::DeviationSet: return QStringLiteral("CMD_DEV_SET");
    case ArmBoard::DeviationStore: return QStringLiteral("CMD_DOWNLOAD_DEV");
    case ArmBoard::Reset: return QStringLiteral("CMD_RESET");
    case ArmBoard::ReadAngles: return QStringLiteral("CMD_READ_ANGLE");
    case ArmBoard::GroupDownload: return QStringLiteral("CMD_ACTION_DOWNLOAD");
    default: return QStringLiteral("unknown command %1").arg(command);
    }
}

QString signedText(int v)
{
    return v > 0 ? QStringLiteral("+%1").arg(v) : QString::number(v);
}

// Servo ID and value pairs from `at` on, `width` bytes each after the ID: a signed byte
// (deviations) or a 16-bit position. Empty when the bytes do not divide into pairs.
QString servoValues(const QByteArray &params, int at, int width)
{
    const int step = 1 + width;
    // Whole pairs only, so the reads at i + 1 below stay inside the array. With width 2 from
    // offset 3, 9 bytes hold two pairs, while 8 bytes give an empty text.
    if (at > params.size() || (params.size() - at) % step != 0)
        return {};
    QStringList parts;
    for (int i = at; i < params.size(); i += step) {
        const int value = width == 1 ? signedByte(params.at(i + 1)) : u16(params, i + 1);
        // The cast to quint8 keeps IDs from 128 up from turning negative where char is signed.
        parts << QStringLiteral("ID%1 %2").arg(quint8(params.at(i))).arg(width == 1 ? signedText(value)
                                                                                      : QString::number(value));
    }
    return parts.join(QStringLiteral(", "));
}

QString moveTime(int ms)
{
    return ms == 0 ? QStringLiteral("at once") : QStringLiteral("in %1 ms").arg(ms);
}

// The parameters of a frame from the host; empty when they do not fit the command's layout
// (the board's refusal says why).
QString hostParameters(int command, const QByteArray &p)
{
    const int n = p.size();
    switch (command) {
    case ArmBoard::MultiServoMove:
        if (n == 0)
            return QStringLiteral("stop where it is");
        // The move time takes bytes 1 and 2, so anything shorter has to leave before u16 reads it.
        if (n < 3)
            return {};
        return QStringLiteral("%1: %2").arg(moveTime(u16(p, 1)), servoValues(p, 3, 2));
    case ArmBoard::XyzControl:
        if (n != 3)
            return {};
        // Passing all three texts in one arg() call fills the markers together, so no inserted
        // text is searched for markers.
        return QStringLiteral("X %1, Y %2, Z %3 mm")
            .arg(signedText(signedByte(p.at(0))), signedText(signedByte(p.at(1))), signedText(signedByte(p.at(2))));
    case ArmBoard::GroupRun: {
        if (n != 3)
            return {};
        const int times = u16(p, 1);
        // A count of 0 means endless repetition: 0 reads "until stopped", 1 reads "1 time" and 3
        // reads "3 times".
        const QString how = times == 0 ? QStringLiteral("until stopped")
                                       : QStringLiteral("%1 time%2").arg(times).arg(times == 1 ? "" : "s");
        return QStringLiteral("slot %1, %2").arg(quint8(p.at(0))).arg(how);
    }
    case ArmBoard::DeviationSet:
        return n == 2 ? servoValues(p, 0, 1) : QString();
    case ArmBoard::DeviationStore:
        return servoValues(p, 0, 1);
    case ArmBoard::GroupDownload: {
        if (n < 6)
            return {};
        const QString servos = servoValues(p, 6, 2);
        // Byte 1 is the number of frames and byte 2 the index counted from 0, hence the + 1: bytes
        // 5 and 0 read "frame 1 of 5". The time sits in bytes 4 and 5, and the servo pairs follow
        // from byte 6.
        return QStringLiteral("slot %1, frame %2 of %3, %4: %5")
            .arg(quint8(p.at(0)))
            .arg(quint8(p.at(2)) + 1)
            .arg(quint8(p.at(1)))
            .arg(moveTime(u16(p, 4)), servos);
    }
    default:
        // Parameters without a layout here are shown raw, so that unexpected bytes still appear in
        // the list.
        return n == 0 ? QString() : hexBytes(p);
    }
}

QString replyParameters(int command, const QByteArray &p)
{
    // Tested before the command, so an empty reply reads as an acknowledgement whatever it
    // answers.
    if (p.isEmpty())
        return QStringLiteral("acknowledged");
    switch (command) {
    case ArmBoard::ReadVersion:
        return p.size() == 2 ? QStringLiteral("servo type %1, version %2").arg(quint8(p.at(0))).arg(quint8(p.at(1)))
                             : hexBytes(p);
    case ArmBoard::ReadDeviations:
        return servoValues(p, 0, 1);
    case ArmBoard::ReadAngles:
        return servoValues(p, 0, 2);
    default:
        return hexBytes(p);
    }
}

} // namespace

QString hexBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

TrafficText describeTraffic(const ArmSim::Traffic &t)
{
    using Kind = ArmSim::Traffic::Kind;
    TrafficText text;
    const bool fromArm = t.kind == Kind::Replied || t.kind == Kind::Flood;
    text.direction = fromArm ? QStringLiteral("arm → host") : QStringLiteral("host → arm");
    if (t.kind == Kind::Flood) {
        text.command = QStringLiteral("flood bytes");
        text.parameters = t.note;
        text.remark = QStringLiteral("the flood fault's bytes, no frame");
        return text;
    }
    if (t.kind == Kind::Stray) {
        text.command = QStringLiteral("broken bytes");
        text.remark = t.note.isEmpty() ? QStringLiteral("not part of any frame") : t.note;
        return text;
    }
    // Has to come before the command byte is picked out at index 3, because at() needs an index
    // inside the array.
    if (!armwire::isWholeFrame(t.bytes)) {
        text.command = QStringLiteral("broken bytes");
        text.remark = QStringLiteral("not one whole frame");
        return text;
    }
    const int command = quint8(t.bytes.at(3));
    const QByteArray params = t.bytes.mid(armwire::kHeaderSize);
    text.command = commandName(command);
    text.parameters = t.kind == Kind::Replied ? replyParameters(command, params) : hostParameters(command, params);
    // A refusal takes precedence: when an item carries both a problem and a note, only the problem
    // is shown.
    if (!t.problem.isEmpty())
        text.remark = QStringLiteral("refused: %1").arg(t.problem);
    else
        text.remark = t.note;
    return text;
}

namespace {

// Quotes a field only when it holds a comma, quote or line break, as "X +5, Y 0, Z -3 mm" does.
// Inner quotes are doubled before the outer pair is added, otherwise the outer ones would be
// doubled too.
QByteArray csvField(const QString &value)
{
    QByteArray f = value.toUtf8();
    if (f.contains(',') || f.contains('"') || f.contains('\n') || f.contains('\r')) {
        f.replace('"', "\"\"");
        f = '"' + f + '"';
    }
    return f;
}

} // namespace

QByteArray trafficCsv(const QVector<ArmSim::Traffic> &items, qint64 originUs)
{
    // The column names must keep the order of `fields` below. An empty list yields just this line.
    QByteArray out = "time_s,direction,command,parameters,remark,bytes\n";
    for (const ArmSim::Traffic &t : items) {
        const TrafficText text = describeTraffic(t);
        // The subtraction is done in whole microseconds before the conversion to double, so large
        // clock values lose no precision. An item 1500000 µs after the origin reads 1.500000, and
        // one before it comes out negative.
        const QStringList fields{QString::number(double(t.usec - originUs) / 1e6, 'f', 6), text.direction,
                                 text.command, text.parameters, text.remark, hexBytes(t.bytes)};
        for (int i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out += ',';
            out += csvField(fields.at(i));
        }
        out += '\n';
    }
    return out;
}
