// The simulated arm's shape and its pose over time: servo positions to joint angles and
// points, a gripper point back to positions, and the board's motion seen through them.
// No display: the window draws what these give.

#include "armboard.h"
#include "armframes.h"
#include "armpose.h"

#include <QtTest>

using namespace armframes;
using namespace armpose;
using Positions = ArmBoard::Positions;

namespace {

// Checks the arm's geometry without a terminal or a running program: positions go through poseOf
// to joint angles and a gripper point, reach takes such a point back to positions, and frames
// handed straight to an ArmBoard move the pose over time. Time is a plain number of microseconds
// passed along with the calls, so the tests wait for nothing and can look at an exact instant. The
// data functions supply rows of positions and expected values; boardAt and poseAt set up a board
// and read its pose. PWM and bus servos count on different scales, so a servo type has to go along
// with the positions.
constexpr qint64 kMs = 1000; // microseconds
constexpr qint64 kT0 = 1000 * kMs;
constexpr double kArm = kUpperArm + kForearm + kHand;

// Type 1 has its centre at 1500; other values fall to the bus centre of 500, in line with the row
// below that gives type 0 the bus scale.
Positions centred(int servoType)
{
    const int c = servoType == 1 ? 1500 : 500;
    return {c, c, c, c, c, c};
}

// A board of `servoType` whose arm stands at `p` from kT0 on.
ArmBoard boardAt(int servoType, const Positions &p)
{
    ArmBoard board(servoType, kT0);
    // A move of no time puts the arm at `p` by kT0 itself. The outcome is dropped, so give
    // positions within the servo's range: one beyond it would leave the arm somewhere else without
    // a failure here.
    board.handle(moveAll(0, p), kT0);
    return board;
}

// The board is const here, so one test can read the start, the middle and the end of a single move
// in turn. positions(t) gives whole servo positions, which is why poses compared after a move need
// a tolerance.
Pose poseAt(const ArmBoard &board, qint64 t)
{
    return poseOf(board.positions(t), board.servoType());
}

double distance(const Point3 &a, const Point3 &b)
{
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

} // namespace

// Lets Positions be a column type for addColumn and QFETCH. The macro specialises a Qt template,
// so it has to stand outside the unnamed namespace and before the first use as a column.
Q_DECLARE_METATYPE(Positions)

class TestArmPose : public QObject
{
    Q_OBJECT
private slots:
    void anglesFollowTheServoType_data();
    void anglesFollowTheServoType();
    void gripperOpensAtTheLowEnd_data();
    void gripperOpensAtTheLowEnd();
    void gripperPointFollowsTheJoints_data();
    void gripperPointFollowsTheJoints();
    void reachFindsThePoseItCameFrom_data();
    void reachFindsThePoseItCameFrom();

    void jogMovesTheGripperPointAlongItsAxis_data();
    void jogMovesTheGripperPointAlongItsAxis();
    void heldJogStaysOnItsAxis();
    void jogOutOfReachLeavesTheArm_data();
    void jogOutOfReachLeavesTheArm();

    void timedMoveIsHalfWayAtHalfTime();
    void stopFreezesThePose();
    void playedGroupMovesUntilItsLastFrameEnds();
};

// PWM covers 180 degrees in 2000 positions, so 2000 gives (2000 - 1500) * 90 / 1000 = 45. Bus
// covers them in 750, so 875 gives (875 - 500) * 90 / 375 = 90. The last row lies outside the
// range: the conversion does not hold it at an end, and 0 gives -1500 * 0.09 = -135.
void TestArmPose::anglesFollowTheServoType_data()
{
    QTest::addColumn<int>("servoType");
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("degrees");
    QTest::newRow("PWM centre") << 1 << 1500 << 0.0;
    QTest::newRow("PWM low end") << 1 << 500 << -90.0;
    QTest::newRow("PWM high end") << 1 << 2500 << 90.0;
    QTest::newRow("PWM quarter") << 1 << 2000 << 45.0;
    QTest::newRow("bus centre") << 2 << 500 << 0.0;
    QTest::newRow("bus low end") << 2 << 125 << -90.0;
    QTest::newRow("bus high end") << 2 << 875 << 90.0;
    QTest::newRow("type not known yet takes the bus scale") << 0 << 875 << 90.0;
    QTest::newRow("beyond the range keeps the scale") << 1 << 0 << -135.0;
}

void TestArmPose::anglesFollowTheServoType()
{
    QFETCH(int, servoType);
    QFETCH(int, position);
    QFETCH(double, degrees);
    // One row checks both directions, so the two functions have to stay inverses of each other.
    // QCOMPARE allows doubles a relative difference, which is no slack when 0 is expected: the
    // centre has to come out exactly.
    QCOMPARE(angleOf(position, servoType), degrees);
    QCOMPARE(positionOf(degrees, servoType), position);
}

// The jaws use a narrower range than the servo: open at 600 and closed at 1500 for PWM, 200 and
// 700 for bus. In between the opening is linear, (1500 - 1050) / 900 = 0.5. Outside it is held at
// 1 or 0, unlike the joint angles, which run on past their ends.
void TestArmPose::gripperOpensAtTheLowEnd_data()
{
    QTest::addColumn<int>("servoType");
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("opening");
    QTest::newRow("PWM open") << 1 << 600 << 1.0;
    QTest::newRow("PWM closed") << 1 << 1500 << 0.0;
    QTest::newRow("PWM half") << 1 << 1050 << 0.5;
    QTest::newRow("PWM past closed") << 1 << 2500 << 0.0;
    QTest::newRow("bus open") << 2 << 200 << 1.0;
    QTest::newRow("bus closed") << 2 << 700 << 0.0;
    QTest::newRow("bus past open") << 2 << 125 << 1.0;
}

void TestArmPose::gripperOpensAtTheLowEnd()
{
    QFETCH(int, servoType);
    QFETCH(int, position);
    QFETCH(double, opening);
    Positions p = centred(servoType);
    p[0] = position;
    QCOMPARE(poseOf(p, servoType).opening, opening);
}

void TestArmPose::gripperPointFollowsTheJoints_data()
{
    // Each servo's direction words: ID 5 leans front at its high end, ID 4 and ID 3 bend
    // front at their low end, ID 6 turns left at its high end.
    QTest::addColumn<int>("servoType");
    QTest::addColumn<Positions>("positions");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("z");
    const double h = kShoulderHeight;
    // The rows fix the axes: z is up, y is to the front and x to the right, so a base turned left
    // takes the point to -x. With the joints centred, the three links stand in one line above the
    // shoulder.
    QTest::newRow("all centred: straight up") << 1 << centred(1) << 0.0 << 0.0 << h + kArm;
    QTest::newRow("shoulder to the front end") << 1 << Positions{1500, 1500, 1500, 1500, 2500, 1500} << 0.0
                                               << kArm << h;
    QTest::newRow("shoulder to the back end") << 1 << Positions{1500, 1500, 1500, 1500, 500, 1500} << 0.0
                                              << -kArm << h;
    QTest::newRow("shoulder front, base left") << 1 << Positions{1500, 1500, 1500, 1500, 2500, 2500} << -kArm
                                               << 0.0 << h;
    QTest::newRow("shoulder front, base right") << 1 << Positions{1500, 1500, 1500, 1500, 2500, 500} << kArm
                                                << 0.0 << h;
    // A bend carries along what comes after it. Here the upper arm stays upright and ends at h +
    // kUpperArm, with forearm and hand level in front of it; in the wrist row the forearm stays
    // upright too and the hand alone points back.
    QTest::newRow("elbow to the front end") << 1 << Positions{1500, 1500, 1500, 500, 1500, 1500} << 0.0
                                            << kForearm + kHand << h + kUpperArm;
    QTest::newRow("wrist to the back end") << 1 << Positions{1500, 1500, 2500, 1500, 1500, 1500} << 0.0
                                           << -kHand << h + kUpperArm + kForearm;
    QTest::newRow("gripper and rotation move no joint") << 1 << Positions{600, 2500, 1500, 1500, 1500, 1500}
                                                        << 0.0 << 0.0 << h + kArm;
    QTest::newRow("bus: shoulder to the front end") << 2 << Positions{500, 500, 500, 500, 875, 500} << 0.0
                                                    << kArm << h;
}

void TestArmPose::gripperPointFollowsTheJoints()
{
    QFETCH(int, servoType);
    QFETCH(Positions, positions);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, z);
    const Pose pose = poseOf(positions, servoType);
    QVERIFY2(distance(pose.tip, Point3{x, y, z}) < 1e-6,
             qPrintable(QStringLiteral("at %1 %2 %3").arg(pose.tip.x).arg(pose.tip.y).arg(pose.tip.z)));
    // tipAt is the gripper point in the arm's own upright plane: x is the reach from the base's
    // axis, y the height. The size of x is compared because hypot gives a distance, which cannot
    // tell front from back.
    QVERIFY(std::abs(std::hypot(pose.tip.x, pose.tip.y) - std::abs(pose.tipAt.x())) < 1e-6);
    QCOMPARE(pose.tipAt.y(), pose.tip.z);
}

void TestArmPose::reachFindsThePoseItCameFrom_data()
{
    QTest::addColumn<int>("servoType");
    QTest::addColumn<Positions>("start");
    QTest::addColumn<Positions>("goal");
    QTest::newRow("PWM home") << 1 << centred(1) << ArmBoard::homePose(1);
    QTest::newRow("bus home") << 2 << centred(2) << ArmBoard::homePose(2);
    // The bends add up in this goal: ID 5 at 1700 leans 18 degrees to the front, ID 4 at 1200 adds
    // 27 and ID 3 at 1000 adds 45, so the hand is level, 90 degrees from upright. ID 6 at 1200
    // turns the arm 27 degrees right.
    QTest::newRow("reaching forward and down") << 1 << ArmBoard::homePose(1)
                                               << Positions{900, 1300, 1000, 1200, 1700, 1200};
    QTest::newRow("turned right") << 1 << ArmBoard::homePose(1) << Positions{1400, 1500, 700, 1500, 1300, 900};
    // Two links can often reach one point with the elbow bent either way. The start has ID 4 at
    // 1600, on the same side of 1500 as the goal's 1900.
    QTest::newRow("elbow bent back") << 1 << Positions{1500, 1500, 1500, 1600, 1500, 1500}
                                     << Positions{1500, 1500, 1300, 1900, 1100, 1700};
    QTest::newRow("reaching back over the base")
        << 2 << Positions{500, 500, 500, 500, 300, 500} << Positions{300, 600, 400, 450, 250, 600};
}

void TestArmPose::reachFindsThePoseItCameFrom()
{
    QFETCH(int, servoType);
    QFETCH(Positions, start);
    QFETCH(Positions, goal);
    const Pose want = poseOf(goal, servoType);
    const std::optional<Reached> got = reach(start, servoType, want.tip, want.handPitch);
    QVERIFY(got);
    QCOMPARE(got->handPitch, want.handPitch);
    // The gripper and the rotation are the start's; the four joints are the goal's.
    const Positions &p = got->positions;
    QCOMPARE(p[0], start[0]);
    QCOMPARE(p[1], start[1]);
    // The joints found are rounded to whole positions, so one position of difference is allowed:
    // 0.09 degrees for PWM, 0.24 for bus.
    for (size_t i = 2; i < 6; ++i)
        QVERIFY2(std::abs(p[i] - goal[i]) <= 1,
                 qPrintable(QStringLiteral("ID %1: %2, not %3").arg(i + 1).arg(p[i]).arg(goal[i])));
}

void TestArmPose::jogMovesTheGripperPointAlongItsAxis_data()
{
    QTest::addColumn<int>("servoType");
    QTest::addColumn<Positions>("start");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<int>("dz");
    QTest::addColumn<bool>("tilts"); // the hand must tilt: the elbow is at its end at home
    const Positions pwmHome = ArmBoard::homePose(1), busHome = ArmBoard::homePose(2);
    // The base stands 27 degrees to the right here, so a step along X or Y changes both the arm's
    // reach and the base's angle. From a base at its centre, a Y step needs the reach alone.
    const Positions turned{1000, 1800, 1000, 1200, 1700, 1200};
    QTest::newRow("X+ 10 from PWM home") << 1 << pwmHome << 10 << 0 << 0 << false;
    QTest::newRow("X- 10 from PWM home") << 1 << pwmHome << -10 << 0 << 0 << false;
    QTest::newRow("Y+ 8 from PWM home") << 1 << pwmHome << 0 << 8 << 0 << false;
    QTest::newRow("Y- 8 from PWM home") << 1 << pwmHome << 0 << -8 << 0 << true;
    QTest::newRow("Z+ 6 from PWM home") << 1 << pwmHome << 0 << 0 << 6 << false;
    QTest::newRow("Z- 6 from PWM home") << 1 << pwmHome << 0 << 0 << -6 << true;
    QTest::newRow("Y+ 2 from bus home") << 2 << busHome << 0 << 2 << 0 << false;
    QTest::newRow("Z- 10 from bus home") << 2 << busHome << 0 << 0 << -10 << true;
    QTest::newRow("X+ 4 turned right") << 1 << turned << 4 << 0 << 0 << false;
    QTest::newRow("Y- 10 turned right") << 1 << turned << 0 << -10 << 0 << false;
    QTest::newRow("Z- 10 turned right") << 1 << turned << 0 << 0 << -10 << false;
}

void TestArmPose::jogMovesTheGripperPointAlongItsAxis()
{
    QFETCH(int, servoType);
    QFETCH(Positions, start);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(int, dz);
    QFETCH(bool, tilts);
    ArmBoard board = boardAt(servoType, start);
    const Pose before = poseAt(board, kT0);

    const ArmBoard::Outcome out = board.handle(jog(dx, dy, dz), kT0 + kMs);
    QCOMPARE(out.problem, QString());
    QCOMPARE(out.note, QString());
    QVERIFY(out.reply.isEmpty());
    // At once, as the servo positions allow (a whole position is about a tenth of a degree).
    const Pose after = poseAt(board, kT0 + kMs);
    const Point3 want{before.tip.x + dx, before.tip.y + dy, before.tip.z + dz};
    QVERIFY2(distance(after.tip, want) < 0.6, qPrintable(QStringLiteral("%1 mm off").arg(distance(after.tip, want))));
    // Checked both ways: a row with `tilts` false fails if the pitch changes by more than 0.3, and
    // a row with it true fails if the point is reached without such a change.
    QCOMPARE(std::abs(after.handPitch - before.handPitch) > 0.3, tilts);
    QVERIFY(!board.isMoving(kT0 + kMs));
    QCOMPARE(board.positions(kT0 + kMs)[0], start[0]);
    QCOMPARE(board.positions(kT0 + kMs)[1], start[1]);
}

void TestArmPose::heldJogStaysOnItsAxis()
{
    // Steps held along Y: the rounding to whole positions does not add up across them.
    ArmBoard board = boardAt(1, {1500, 1500, 1200, 1000, 1500, 1500});
    const Pose before = poseAt(board, kT0);
    constexpr int kSteps = 25;
    for (int i = 1; i <= kSteps; ++i)
        QCOMPARE(board.handle(jog(0, 2, 0), kT0 + i * 50 * kMs).note, QString());
    const Pose after = poseAt(board, kT0 + (kSteps + 1) * 50 * kMs);
    // 25 steps of 2 mm make 50 mm, and the whole way gets the same 0.6 mm as a single jog. Steps
    // that each began from rounded positions could drift past that.
    const Point3 want{before.tip.x, before.tip.y + 2 * kSteps, before.tip.z};
    QVERIFY2(distance(after.tip, want) < 0.6, qPrintable(QStringLiteral("%1 mm off").arg(distance(after.tip, want))));
    QCOMPARE(board.jog().steps, kSteps);
    QCOMPARE(board.jog().y, 2 * kSteps);
}

void TestArmPose::jogOutOfReachLeavesTheArm_data()
{
    QTest::addColumn<Positions>("start");
    QTest::addColumn<QByteArray>("step");
    // Stretched out level in front: nothing is left to reach further with.
    QTest::newRow("beyond the arm's length") << Positions{1500, 1500, 1500, 1500, 2500, 1500} << jog(0, 2, 0);
    // Upper arm level, hand bent 45 degrees down: the jaws are 6.6 mm above the table.
    QTest::newRow("through the table") << Positions{1500, 1500, 1000, 1500, 2500, 1500} << jog(0, 0, -10);
    // Turned fully left: going back needs the base past its end.
    QTest::newRow("past the base's end") << Positions{1500, 1500, 1500, 1500, 2500, 2500} << jog(0, -10, 0);
}

void TestArmPose::jogOutOfReachLeavesTheArm()
{
    QFETCH(Positions, start);
    QFETCH(QByteArray, step);
    ArmBoard board = boardAt(1, start);

    const ArmBoard::Outcome out = board.handle(step, kT0 + kMs);
    // Taken as a well-formed frame (the host did nothing wrong), but not carried out.
    QCOMPARE(out.problem, QString());
    QVERIFY(!out.note.isEmpty());
    QVERIFY(out.reply.isEmpty());
    QCOMPARE(board.positions(kT0 + kMs), start);
    // Read again about five seconds later: a refused step must not leave a movement behind that
    // starts afterwards.
    QCOMPARE(board.positions(kT0 + 5000 * kMs), start);
    QVERIFY(!board.isMoving(kT0 + kMs));
    // The jog counter goes up for a refused step as well, so it tells how many were received, not
    // how many were carried out.
    QCOMPARE(board.jog().steps, 1);
}

void TestArmPose::timedMoveIsHalfWayAtHalfTime()
{
    const Positions from = ArmBoard::homePose(1), to{1100, 1900, 1200, 900, 1700, 1300};
    ArmBoard board(1, kT0);
    board.handle(moveAll(800, to), kT0);

    const Pose start = poseAt(board, kT0), half = poseAt(board, kT0 + 400 * kMs), end = poseAt(board, kT0 + 800 * kMs);
    // A new board stands at its home pose, so the move starts from there. Half way is compared
    // with a whole-number division, which drops a half.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(board.positions(kT0 + 400 * kMs)[size_t(i)], (from[size_t(i)] + to[size_t(i)]) / 2);
    QCOMPARE(board.positions(kT0 + 800 * kMs), to);
    const std::pair<double Pose::*, const char *> joints[] = {{&Pose::base, "base"},         {&Pose::shoulder, "shoulder"},
                                                              {&Pose::elbow, "elbow"},       {&Pose::wrist, "wrist"},
                                                              {&Pose::rotation, "rotation"}, {&Pose::opening, "opening"}};
    // Angles are linear in the position, so the pose is half way too, less what the dropped half
    // costs: 0.045 degrees at most for PWM. The opening follows the same rule as long as both ends
    // lie where the jaws are not held.
    for (const auto &[joint, name] : joints)
        QVERIFY2(std::abs(half.*joint - (start.*joint + end.*joint) / 2) < 0.1, name);

    QVERIFY(board.isMoving(kT0 + 400 * kMs));
    QVERIFY(!board.isMoving(kT0 + 800 * kMs));

    // A one-servo move of no time is there at once and leaves nothing moving.
    board.handle(move(3, 2000), kT0 + 900 * kMs);
    QCOMPARE(board.positions(kT0 + 900 * kMs)[2], 2000);
    QVERIFY(!board.isMoving(kT0 + 900 * kMs));
}

void TestArmPose::stopFreezesThePose()
{
    const Positions to{1100, 1900, 1200, 900, 1700, 1300};
    const struct {
        const char *how;
        QByteArray start;
        QByteArray stop;
    } cases[] = {
        {"empty move during a timed move", moveAll(1000, to), emptyMove()},
        {"group stop during a played frame", download(5, 1, 0, 1000, to) + frame(6, {5, 1, 0}), frame(7)},
    };
    for (const auto &c : cases) {
        ArmBoard board(1, kT0);
        // The start may be two frames: a download, then the run.
        for (int at = 0; at < c.start.size(); at += quint8(c.start.at(at + 2)) + 2)
            board.handle(c.start.mid(at, quint8(c.start.at(at + 2)) + 2), kT0);
        QVERIFY2(board.isMoving(kT0 + 300 * kMs), c.how);

        board.handle(c.stop, kT0 + 300 * kMs);
        const Positions there = board.positions(kT0 + 300 * kMs);
        // A stop must neither finish the move at once nor send the arm back to where it began.
        QVERIFY2(there != to && there != ArmBoard::homePose(1), c.how);
        QVERIFY2(!board.isMoving(kT0 + 300 * kMs), c.how);
        // Runs the clock well past the end of the 1000 ms move, where a target that was kept would
        // show.
        board.advance(kT0 + 5000 * kMs);
        QVERIFY2(board.positions(kT0 + 5000 * kMs) == there, c.how);
    }
}

void TestArmPose::playedGroupMovesUntilItsLastFrameEnds()
{
    // The gripper's jaws close at 1500; the other servos go up to 2500.
    const Positions a{1000, 1000, 1000, 1000, 1000, 1000}, b{1400, 2000, 2000, 2000, 2000, 2000};
    ArmBoard board(1, kT0);
    board.handle(download(2, 2, 0, 500, a), kT0);
    board.handle(download(2, 2, 1, 300, b), kT0);
    board.handle(frame(6, {2, 1, 0}), kT0);

    board.advance(kT0 + 650 * kMs);
    QVERIFY(board.isMoving(kT0 + 650 * kMs));
    // Frame `b` has to start when `a` ends, at 500 ms, though the board is advanced no sooner than
    // 650. ID 4 is then at 1000 + 1000 * 150 / 300 = 1500; a start at the time of the call would
    // still give 1000.
    QCOMPARE(board.positions(kT0 + 650 * kMs)[3], 1500);
    board.advance(kT0 + 799 * kMs);
    QVERIFY(board.isMoving(kT0 + 799 * kMs));
    // The group lasts 500 + 300 ms, and the end itself counts as standing still.
    board.advance(kT0 + 800 * kMs);
    QVERIFY(!board.isMoving(kT0 + 800 * kMs));
    QCOMPARE(board.positions(kT0 + 800 * kMs), b);
}

// No application object is made: the board gets its time as an argument and needs no event loop.
QTEST_APPLESS_MAIN(TestArmPose)
#include "tst_armpose.moc"
