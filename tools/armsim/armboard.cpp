/*
 * Decodes command frames, applies them to the servo motions, deviations and stored groups, and
 * builds the reply bytes. A frame enters through handle(), which first brings playback up to the
 * frame's time, then checks the framing and picks a handler by the command byte. Servo positions
 * are not stepped by a timer: each motion holds two end points and a start time, and the position
 * at a given moment is computed from them on demand. Playback works the same way, with advance()
 * issuing every stored frame that has fallen due, so state read without calling it first can lag
 * behind the clock.
 */
#include "armboard.h"

#include "armpose.h"
#include "armwire.h"

#include <algorithm>

using armwire::kHeaderSize;
using armwire::signedByte;
using armwire::u16;

namespace {

constexpr quint8 kFirmwareMinor = 1;

QByteArray frameOf(quint8 command, const QByteArray &params)
{
    QByteArray f;
    f.reserve(kHeaderSize + params.size());
    // The length byte is the parameter count plus 2, so a bare ack carries 2 and an angle reply
    // with 18 parameter bytes carries 20.
    f.append(char(0x55)).append(char(0x55)).append(char(params.size() + 2)).append(char(command));
    f.append(params);
    return f;
}

QString wrongLength(int got, int want)
{
    return QStringLiteral("expected %1 parameter bytes, got %2").arg(want).arg(got);
}

bool validId(int id)
{
    return id >= 1 && id <= ArmBoard::kServoCount;
}

// "ID5 asked 65535, took 2500 (range 500 to 2500)"
QString adjusted(int id, int asked, int took, const QString &range)
{
    return QStringLiteral("ID%1 asked %2, took %3 (%4)").arg(id).arg(asked).arg(took).arg(range);
}

int deviationWithin(int id, int asked, QStringList *note)
{
    const int took = std::clamp(asked, -ArmBoard::kDeviationLimit, ArmBoard::kDeviationLimit);
    if (took != asked)
        *note << adjusted(id, asked, took, QStringLiteral("deviation range ±%1").arg(ArmBoard::kDeviationLimit));
    return took;
}

// A position of `from` servo units as the same angle in `to` units.
int convertedPosition(int id, int position, int from, int to)
{
    const armpose::Range r = armpose::rangeOf(id, to);
    // The position goes through its angle because the two types count in different units. The
    // clamp matters where the new type's range for this servo is narrower than the old one.
    return std::clamp(armpose::positionOf(armpose::angleOf(position, from), to), r.low, r.high);
}

} // namespace

ArmBoard::Positions ArmBoard::homePose(int servoType)
{
    // Any type other than 1 gets the second pose.
    if (servoType == 1)
        return {770, 1500, 644, 511, 1255, 1500};
    return {226, 500, 177, 129, 408, 500};
}

ArmBoard::ArmBoard(int servoType, qint64 nowUs) : m_servoType(servoType)
{
    const Positions home = homePose(servoType);
    // A duration of 0 makes at() return the home position straight away, whatever time is asked
    // for.
    for (int i = 0; i < kServoCount; ++i)
        m_motion[i] = Motion{home[i], home[i], nowUs, 0};
}

int ArmBoard::Motion::at(qint64 nowUs) const
{
    // Testing for no duration first also keeps the division below from dividing by zero.
    if (durationUs <= 0 || nowUs >= startUs + durationUs)
        return to;
    if (nowUs <= startUs)
        return from;
    // Going from 200 to 500 over 1000 ms, a quarter of the way in, gives 200 + 300 * 250000 /
    // 1000000 = 275. The product needs 64 bits: 300 units times a 60 second move in microseconds
    // is already 18 billion.
    return from + int((qint64(to - from) * (nowUs - startUs)) / durationUs);
}

void ArmBoard::moveServo(int index, int target, int durationMs, qint64 nowUs)
{
    Motion &m = m_motion[index];
    // The old motion is evaluated before it is overwritten, so a servo given a new target in
    // mid-move sets off from where it is now instead of jumping.
    m = Motion{m.at(nowUs), target, nowUs, qint64(durationMs) * 1000};
}

void ArmBoard::freeze(qint64 nowUs)
{
    for (Motion &m : m_motion) {
        const int here = m.at(nowUs);
        m = Motion{here, here, nowUs, 0};
    }
}

void ArmBoard::halt(qint64 nowUs)
{
    // Only a playing group is frozen; a plain move under way runs on to its target. The test has
    // to come before stopPlaying(), which clears the slot that isPlaying() looks at.
    if (isPlaying())
        freeze(nowUs);
    stopPlaying();
}

int ArmBoard::withinRange(int id, int position, QStringList *note) const
{
    const armpose::Range r = armpose::rangeOf(id, m_servoType);
    const int took = std::clamp(position, r.low, r.high);
    if (took != position)
        *note << adjusted(id, position, took, QStringLiteral("range %1 to %2").arg(r.low).arg(r.high));
    return took;
}

void ArmBoard::setServoType(int type)
{
    const int from = m_servoType;
    m_servoType = type;
    // One position serves as a probe: if 1500 means the same angle for both types, nothing needs
    // converting. The new type is already set by then, so it still decides later ranges and the
    // home pose.
    if (armpose::angleOf(1500, from) == armpose::angleOf(1500, type))
        return; // the same units
    const auto convert = [&](Positions &p) {
        for (int i = 0; i < kServoCount; ++i)
            p[size_t(i)] = convertedPosition(i + 1, p[size_t(i)], from, type);
    };
    // Both ends are converted while start time and duration stay, so a move under way keeps its
    // timing.
    for (int i = 0; i < kServoCount; ++i) {
        Motion &m = m_motion[size_t(i)];
        m.from = convertedPosition(i + 1, m.from, from, type);
        m.to = convertedPosition(i + 1, m.to, from, type);
    }
    for (StoredGroup &g : m_slots) {
        for (Frame &f : g.frames)
            convert(f.positions);
    }
    // The running group plays from its own copy of the frames, which converting the slots does not
    // touch.
    for (Frame &f : m_play.frames)
        convert(f.positions);
    // The remembered aim holds positions in the old units; without it the next jog step starts
    // from the actual pose.
    m_jogAim.reset();
}

ArmBoard::Positions ArmBoard::positions(qint64 nowUs) const
{
    Positions p{};
    for (int i = 0; i < kServoCount; ++i)
        p[i] = m_motion[i].at(nowUs);
    return p;
}

bool ArmBoard::isMoving(qint64 nowUs) const
{
    if (isPlaying())
        return true;
    return std::any_of(m_motion.begin(), m_motion.end(), [nowUs](const Motion &m) {
        // A timed move whose target equals its start does not count as moving.
        return m.durationUs > 0 && nowUs < m.startUs + m.durationUs && m.from != m.to;
    });
}

ArmBoard::Positions ArmBoard::targets() const
{
    Positions p{};
    for (int i = 0; i < kServoCount; ++i)
        p[i] = m_motion[i].to;
    return p;
}

ArmBoard::StoredGroup ArmBoard::storedGroup(int slot) const
{
    // An index outside the slots yields an empty group, since the array access below is unchecked.
    if (slot < 0 || slot >= kSlotCount)
        return {};
    return m_slots[slot];
}

QByteArray ArmBoard::ack(quint8 command)
{
    return frameOf(command, {});
}

QByteArray ArmBoard::versionReply() const
{
    QByteArray p;
    p.append(char(m_servoType)).append(char(kFirmwareMinor));
    return frameOf(ReadVersion, p);
}

QByteArray ArmBoard::deviationReply() const
{
    QByteArray p;
    // Deviations are held within ±100, so each fits one signed byte; -5 goes out as 0xFB.
    for (int i = 0; i < kServoCount; ++i)
        p.append(char(i + 1)).append(char(m_deviations[i]));
    return frameOf(ReadDeviations, p);
}

QByteArray ArmBoard::angleReply(qint64 nowUs) const
{
    QByteArray p;
    const Positions now = positions(nowUs);
    for (int i = 0; i < kServoCount; ++i) {
        const int v = std::clamp(now[i], 0, 0xFFFF);
        // Low byte first: position 1500, which is 0x05DC, is sent as DC 05.
        p.append(char(i + 1)).append(char(v & 0xFF)).append(char(v >> 8));
    }
    return frameOf(ReadAngles, p);
}

ArmBoard::Outcome ArmBoard::handle(const QByteArray &frame, qint64 nowUs)
{
    // Playback catches up first, so the command acts on the servos as they stand at its own time.
    // This happens even for a frame that is then refused.
    advance(nowUs);
    if (!armwire::isWholeFrame(frame))
        return {{}, QStringLiteral("not a whole frame")};

    const quint8 command = quint8(frame.at(3));
    const QByteArray params = frame.mid(kHeaderSize);
    const int n = params.size();
    QStringList note;
    // A frame carried out, with its reply and whatever it did other than asked; a refused
    // one is not answered.
    const auto taken = [&](const QString &problem, const QByteArray &reply = {}) {
        if (!problem.isEmpty())
            return Outcome{{}, problem};
        // The handler runs as the argument of this call, so by now it has filled the note captured
        // by reference.
        return Outcome{reply, {}, note.join(QStringLiteral("; "))};
    };
    auto noParams = [&](auto &&action) -> Outcome {
        if (n != 0)
            return {{}, wrongLength(n, 0)};
        return action();
    };

    switch (command) {
    case ReadVersion:
        return noParams([&] { return Outcome{versionReply(), {}}; });
    case ReadDeviations:
        return noParams([&] { return Outcome{deviationReply(), {}}; });
    case ReadAngles:
        return noParams([&] { return Outcome{angleReply(nowUs), {}}; });
    case GroupEraseAll:
        return noParams([&] {
            // Playback uses its own copy of the frames, so clearing the slots alone would leave an
            // erased group running.
            halt(nowUs);
            m_slots.fill(StoredGroup{});
            return Outcome{ack(GroupEraseAll), {}};
        });
    case GroupStop:
        return noParams([&] {
            halt(nowUs);
            return Outcome{};
        });
    case Reset:
        return noParams([&] {
            // No freeze is needed here, because each move below starts from the servo's current
            // position.
            stopPlaying();
            const Positions home = homePose(m_servoType);
            for (int i = 0; i < kServoCount; ++i)
                moveServo(i, home[i], kResetMoveMs, nowUs);
            return Outcome{};
        });
    case MultiServoMove:
        return taken(multiServoMove(params, nowUs, &note));
    case XyzControl:
        // jogStep() reads three bytes without checking, so the length is checked here. Its message
        // goes into the note and not the problem, as an unreachable point is still a well-formed
        // request.
        if (n != 3)
            return {{}, wrongLength(n, 3)};
        return {{}, {}, jogStep(params, nowUs)};
    case GroupRun:
        return taken(groupRun(params, nowUs, &note));
    case DeviationSet:
        return taken(deviationSet(params, &note));
    case DeviationStore:
        return taken(deviationStore(params, &note), ack(DeviationStore));
    case GroupDownload:
        return taken(groupDownload(params, &note), ack(GroupDownload));
    default:
        return {{}, QStringLiteral("unknown command %1").arg(command)};
    }
}

QString ArmBoard::multiServoMove(const QByteArray &params, qint64 nowUs, QStringList *note)
{
    const int n = params.size();
    if (n == 0) {
        freeze(nowUs);
        return {};
    }
    if (n < 3)
        return wrongLength(n, 3);
    const int count = quint8(params.at(0));
    if (count > kServoCount)
        return QStringLiteral("%1 servos in one move").arg(count);
    // One count byte, two time bytes, then three bytes per servo: a move of two servos is 9 bytes
    // long.
    if (n != 3 + 3 * count)
        return wrongLength(n, 3 + 3 * count);
    // All IDs are checked before the first servo moves, so a bad one refuses the frame without
    // carrying out half of it.
    for (int k = 0; k < count; ++k) {
        const int id = quint8(params.at(3 + 3 * k));
        if (!validId(id))
            return QStringLiteral("no servo %1").arg(id);
    }
    const int timeMs = u16(params, 1);
    if (count == 0)
        freeze(nowUs);
    // If an ID appears twice, its last target wins.
    for (int k = 0; k < count; ++k) {
        const int id = quint8(params.at(3 + 3 * k));
        moveServo(id - 1, withinRange(id, u16(params, 4 + 3 * k), note), timeMs, nowUs);
    }
    return {};
}

QString ArmBoard::jogStep(const QByteArray &params, qint64 nowUs)
{
    const int dx = signedByte(params.at(0)), dy = signedByte(params.at(1)), dz = signedByte(params.at(2));
    // The jog totals count every well-formed step, including those the arm cannot reach.
    m_jog.x += dx;
    m_jog.y += dy;
    m_jog.z += dz;
    ++m_jog.steps;

    const Positions here = positions(nowUs);
    // The old aim is valid only while all six servos stand exactly where the last step put them.
    // Any other movement, the gripper's included, makes the step start afresh from the actual
    // pose.
    if (!m_jogAim || m_jogAim->positions != here) {
        const armpose::Pose pose = armpose::poseOf(here, m_servoType);
        m_jogAim = JogAim{here, pose.tip.x, pose.tip.y, pose.tip.z, pose.handPitch};
    }
    const armpose::Point3 aim{m_jogAim->x + dx, m_jogAim->y + dy, m_jogAim->z + dz};
    const std::optional<armpose::Reached> to = armpose::reach(here, m_servoType, aim, m_jogAim->handPitch);
    // The aim moves on only after a successful step, so refused steps do not pile up and a step
    // back takes effect at once.
    if (!to)
        return QStringLiteral("out of reach: the arm stays");
    // The gripper and the wrist rotation keep whatever they were doing.
    for (int i = 2; i < kServoCount; ++i)
        moveServo(i, to->positions[size_t(i)], 0, nowUs);
    m_jogAim = JogAim{to->positions, aim.x, aim.y, aim.z, to->handPitch};
    return {};
}

QString ArmBoard::deviationSet(const QByteArray &params, QStringList *note)
{
    if (params.size() != 2)
        return wrongLength(params.size(), 2);
    const int id = quint8(params.at(0));
    if (!validId(id))
        return QStringLiteral("no servo %1").arg(id);
    m_deviations[id - 1] = deviationWithin(id, signedByte(params.at(1)), note);
    return {};
}

QString ArmBoard::deviationStore(const QByteArray &params, QStringList *note)
{
    if (params.size() != 2 * kServoCount)
        return wrongLength(params.size(), 2 * kServoCount);
    // Every pair is checked before any is stored, so a refused frame leaves the deviations as they
    // were.
    for (int i = 0; i < kServoCount; ++i) {
        if (quint8(params.at(2 * i)) != i + 1)
            return QStringLiteral("deviation pair %1 names servo %2")
                .arg(i + 1)
                .arg(quint8(params.at(2 * i)));
    }
    for (int i = 0; i < kServoCount; ++i)
        m_deviations[i] = deviationWithin(i + 1, signedByte(params.at(2 * i + 1)), note);
    return {};
}

QString ArmBoard::groupDownload(const QByteArray &params, QStringList *note)
{
    // slot, count, index, servo count 6, time lo/hi, then (ID, pos lo/hi) for ID 1..6
    constexpr int kSize = 6 + 3 * kServoCount;
    if (params.size() != kSize)
        return wrongLength(params.size(), kSize);
    const int slot = quint8(params.at(0));
    const int count = quint8(params.at(1));
    const int index = quint8(params.at(2));
    if (slot >= kSlotCount)
        return QStringLiteral("no slot %1").arg(slot);
    // Indexes run from 0, so a group of 3 accepts 0 to 2.
    if (count == 0 || index >= count)
        return QStringLiteral("frame %1 of %2").arg(index).arg(count);
    if (quint8(params.at(3)) != kServoCount)
        return QStringLiteral("%1 servos in a stored frame").arg(quint8(params.at(3)));
    Frame frame;
    frame.durationMs = u16(params, 4);
    for (int i = 0; i < kServoCount; ++i) {
        const int id = quint8(params.at(6 + 3 * i));
        if (id != i + 1)
            return QStringLiteral("stored frame position %1 names servo %2").arg(i + 1).arg(id);
    }
    // Stored as the servos will take them.
    for (int i = 0; i < kServoCount; ++i)
        frame.positions[i] = withinRange(i + 1, u16(params, 7 + 3 * i), note);

    StoredGroup &group = m_slots[slot];
    // A download starts over at index 0; a different count also means a new group.
    if (index == 0 || group.count != count)
        group = StoredGroup{count, {}};
    // Sending the same index again replaces the frame. Gaps are allowed.
    group.frames.insert(index, frame);
    return {};
}

QString ArmBoard::groupRun(const QByteArray &params, qint64 nowUs, QStringList *note)
{
    // slot, then how many times to play it (16 bit; 0 plays until stopped)
    if (params.size() != 3)
        return wrongLength(params.size(), 3);
    const int slot = quint8(params.at(0));
    if (slot >= kSlotCount)
        return QStringLiteral("no slot %1").arg(slot);
    // The map yields its values in index order and closes up gaps: with only frames 0 and 2
    // received, 2 follows 0 directly. As a copy, the list is not affected by a later download to
    // the slot.
    const QVector<Frame> frames = m_slots[slot].frames.values().toVector();
    if (frames.isEmpty()) {
        // A well-formed request of a board that holds nothing there: it plays nothing.
        stopPlaying();
        *note << QStringLiteral("slot %1 is empty: nothing to play").arg(slot);
        return {};
    }
    // The first frame is due at once, so the advance() below starts it right away.
    m_play = Playback{slot, frames, 0, u16(params, 1), nowUs};
    advance(nowUs);
    return {};
}

void ArmBoard::advance(qint64 nowUs)
{
    // Catches up on all that fell due since the last call. With frames of 100 and 200 ms played
    // once from 0, a first call at 350 ms starts them at 0 and 100 ms and ends the run at 300 ms.
    while (isPlaying() && m_play.nextUs <= nowUs) {
        const qint64 at = m_play.nextUs;
        if (m_play.next >= m_play.frames.size()) {
            // The run ends only when the last frame's time is up, not when that frame starts. A
            // count of 0 matches neither this test nor the one below, so it repeats until stopped.
            if (m_play.runsLeft == 1) {
                stopPlaying();
                break;
            }
            if (m_play.runsLeft > 1)
                --m_play.runsLeft;
            m_play.next = 0;
        }
        const Frame &f = m_play.frames.at(m_play.next++);
        // Moves start at the time the frame was due, not at the time of the call, so infrequent
        // calls do not stretch the playback.
        for (int i = 0; i < kServoCount; ++i)
            moveServo(i, f.positions[i], f.durationMs, at);
        // A frame of no time still takes a moment, so an endless group of such frames
        // cannot hold the board in one place.
        m_play.nextUs = at + std::max<qint64>(qint64(f.durationMs) * 1000, 1000);
    }
}
