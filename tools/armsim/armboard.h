#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <optional>
#include <utility>

// The controller board's own state and its answers, without any I/O: the caller passes
// each received frame and the time, and sends back what handle() returns. Times are
// microseconds on one monotonic clock.
//
// Servo positions move linearly from where they are toward their targets over the move
// time; stored action groups live in 255 slots and one of them can be playing. A jog step
// moves the point between the gripper's jaws along its axis at once (see armpose.h for the
// arm's shape), unless that point is out of the arm's reach.
class ArmBoard
{
public:
    static constexpr int kServoCount = 6;
    static constexpr int kSlotCount = 255;
    static constexpr int kResetMoveMs = 1000;
    static constexpr int kDeviationLimit = 100; // a deviation trims at most this far either way

    using Positions = std::array<int, kServoCount>;
    using Deviations = std::array<int, kServoCount>;

    enum Command : quint8 {
        ReadVersion = 1,
        ReadDeviations = 2,
        MultiServoMove = 3,
        XyzControl = 4,
        GroupRun = 6,
        GroupStop = 7,
        GroupEraseAll = 8,
        DeviationSet = 10,
        DeviationStore = 11,
        Reset = 12,
        ReadAngles = 13,
        GroupDownload = 25,
    };

    struct Frame {
        int durationMs = 0;
        Positions positions{};
        bool operator==(const Frame &o) const
        {
            return durationMs == o.durationMs && positions == o.positions;
        }
    };

    // A group as stored: the frame count announced by its download, and the frames that
    // arrived, keyed by their index. A group is played in index order.
    struct StoredGroup {
        int count = 0;
        QMap<int, Frame> frames;
    };

    struct Jog {
        int x = 0, y = 0, z = 0;
        int steps = 0;
    };

    struct Outcome {
        Outcome(QByteArray reply = {}, QString problem = {}, QString note = {})
            : reply(std::move(reply)), problem(std::move(problem)), note(std::move(note))
        {
        }
        QByteArray reply;   // empty: the command is not answered
        QString problem;    // empty: the frame was well formed and carried out
        QString note;       // a well-formed frame that the arm could not carry out, and why
    };

    static Positions homePose(int servoType);

    explicit ArmBoard(int servoType = 1, qint64 nowUs = 0);

    Outcome handle(const QByteArray &frame, qint64 nowUs);

    // Moves a playing group on to `nowUs`; call before looking at the state.
    void advance(qint64 nowUs);

    // Another kind of servo fitted under the arm as it stands: the positions, the targets
    // and the stored groups are carried over into the new type's units, so the pose stays.
    void setServoType(int type);
    int servoType() const { return m_servoType; }

    Positions positions(qint64 nowUs) const;
    // True while a servo is on its way or a group is playing.
    bool isMoving(qint64 nowUs) const;
    Positions targets() const;
    Deviations deviations() const { return m_deviations; }
    StoredGroup storedGroup(int slot) const;
    bool isPlaying() const { return m_play.slot >= 0; }
    int playingSlot() const { return m_play.slot; }
    Jog jog() const { return m_jog; }

    // The replies, as the board lays them out.
    QByteArray versionReply() const;
    QByteArray deviationReply() const;
    QByteArray angleReply(qint64 nowUs) const;
    static QByteArray ack(quint8 command);

private:
    struct Motion {
        int from = 0;
        int to = 0;
        qint64 startUs = 0;
        qint64 durationUs = 0;
        int at(qint64 nowUs) const;
    };
    struct Playback {
        int slot = -1;
        QVector<Frame> frames; // taken when the run starts
        int next = 0;
        int runsLeft = 0;      // 0: until stopped
        qint64 nextUs = 0;
    };

    void moveServo(int index, int target, int durationMs, qint64 nowUs);
    void freeze(qint64 nowUs);
    void stopPlaying() { m_play = Playback{}; }
    // Stops a playing group where its servos are now.
    void halt(qint64 nowUs);

    // Each returns the problem that refuses the frame (empty when taken) and adds to `note`
    // what was carried out other than asked.
    QString multiServoMove(const QByteArray &params, qint64 nowUs, QStringList *note);
    QString groupDownload(const QByteArray &params, QStringList *note);
    QString groupRun(const QByteArray &params, qint64 nowUs, QStringList *note);
    QString deviationStore(const QByteArray &params, QStringList *note);
    QString deviationSet(const QByteArray &params, QStringList *note);
    // The position servo `id` takes when asked for `position`: a servo stops at the ends
    // of its range.
    int withinRange(int id, int position, QStringList *note) const;
    QString jogStep(const QByteArray &params, qint64 nowUs);

    int m_servoType;
    std::array<Motion, kServoCount> m_motion{};
    Deviations m_deviations{};
    std::array<StoredGroup, kSlotCount> m_slots{};
    Playback m_play;
    Jog m_jog;
    // Where the last jog step aimed and the positions that took the arm there: a held jog
    // steps on from the aim, so rounding to whole positions does not drift it off its axis.
    struct JogAim {
        Positions positions{};
        double x = 0, y = 0, z = 0;
        double handPitch = 0;
    };
    std::optional<JogAim> m_jogAim;
};
