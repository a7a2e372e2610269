// The simulated board's decoder and state, driven with hand-made frames and a clock of
// our own, so motion and playback can be checked at exact instants.

#include "armboard.h"
#include "armframes.h"
#include "armfault.h"
#include "armpose.h"
#include "framesplitter.h"

#include <QtTest>

using namespace armframes;

namespace {

using Positions = ArmBoard::Positions;
// The board's clock counts microseconds while frames carry milliseconds, so test times are written
// as multiples of this: kT0 + 500 * kMs is 1500000.
constexpr qint64 kMs = 1000; // microseconds
// Starting away from zero makes a time that is wrongly taken as absolute, not relative to the
// command, show up in the results.
constexpr qint64 kT0 = 1000 * kMs;

// Builds a move command with 16-bit values low byte first. The length byte counts everything after
// the two header bytes: two servos give 5 + 3 * 2 = 11 in a frame of 13 bytes, and 1000 ms becomes
// E8 03. Nothing is range-checked, so the tests can also name servo 8 or ask for position 65535;
// time and positions must fit 16 bits.
QByteArray moveFrame(int timeMs, const QVector<QPair<int, int>> &servos)
{
    QByteArray out = bytes({0x55, 0x55, 5 + 3 * servos.size(), 3, servos.size(), timeMs & 0xFF, timeMs >> 8});
    for (const auto &s : servos)
        out += bytes({s.first, s.second & 0xFF, s.second >> 8});
    return out;
}

// Reads the six positions from an angle reply, where triples of ID, low byte and high byte follow
// four leading bytes: servo 1's value starts at byte 5, servo 6's at byte 20. Neither size nor IDs
// are checked here, so the caller compares the size with 22 first.
Positions anglesOf(const QByteArray &reply)
{
    Positions p{};
    for (int i = 0; i < 6; ++i)
        p[i] = u16At(reply, 5 + 3 * i);
    return p;
}

} // namespace

// Lets Positions be a column type for addColumn and QFETCH. The macro specialises a Qt template,
// so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Positions)

class TestArmBoard : public QObject
{
    Q_OBJECT
private slots:
    void splitter_data();
    void splitter();
    void splitterGivesUpOnAStaleTail();

    void versionReply_data();
    void versionReply();
    void deviations_data();
    void deviations();
    void refusedFrames_data();
    void refusedFrames();

    void timedMoveIsLinear();
    void emptyMoveStopsWhereTheArmIs();
    void angleReplyLayout();
    void resetMovesHome_data();
    void resetMovesHome();
    void jogStepsAccumulateSigned();

    void downloadStoresAndReplaces();
    void eraseClearsEverySlot();
    void playbackFollowsFrameDurations();
    void endlessPlaybackRepeatsUntilStopped();
    void runOfAnEmptySlotPlaysNothing();
    void valuesBeyondTheTablesAreHeldAtTheirEnds_data();
    void valuesBeyondTheTablesAreHeldAtTheirEnds();
    void servoTypeChangeKeepsThePose_data();
    void servoTypeChangeKeepsThePose();

    void faultsShapeReplies_data();
    void faultsShapeReplies();
};

// Rows list the chunks as they come off the line, the frames expected from them in order, the
// bytes skipped on the way, and whether an unfinished frame is left at the end.
void TestArmBoard::splitter_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QByteArray>("garbage");
    QTest::addColumn<bool>("partial");

    const QByteArray ver = frame(1), angle = frame(13);
    QTest::newRow("leading byte skipped") << QList<QByteArray>{bytes({0x00}) + frame(8)}
                                          << QList<QByteArray>{frame(8)} << bytes({0x00}) << false;
    QTest::newRow("garbage between frames")
        << QList<QByteArray>{ver + bytes({0xAA, 0x00, 0x13}) + angle} << QList<QByteArray>{ver, angle}
        << bytes({0xAA, 0x00, 0x13}) << false;
    // One 0x55 is no header. The byte after it settles that, and both then count as garbage.
    QTest::newRow("lone 0x55 before a frame")
        << QList<QByteArray>{bytes({0x55, 0xAA}) + ver} << QList<QByteArray>{ver} << bytes({0x55, 0xAA}) << false;
    // The length counts itself and the command, so 2 is the smallest that can be right. With 1 the
    // header is given up, and the search goes on at the real frame behind it.
    QTest::newRow("length too small for a command")
        << QList<QByteArray>{bytes({0x55, 0x55, 0x01}) + ver} << QList<QByteArray>{ver}
        << bytes({0x55, 0x55, 0x01}) << false;
    // The first cut falls between the two header bytes: a single 0x55 at the end of a chunk has to
    // be kept for the next one, not thrown out as garbage.
    QTest::newRow("frame in three pieces")
        << QList<QByteArray>{bytes({0x55}), bytes({0x55, 0x04, 0x0A}), bytes({0x03, 0xFB})}
        << QList<QByteArray>{frame(10, {3, 0xFB})} << QByteArray() << false;
    // A complete frame is delivered even though the one behind it has only its first 12 bytes;
    // those are held as partial and are not garbage.
    QTest::newRow("tail still missing") << QList<QByteArray>{ver + download(0, 1, 0, 100, {}).left(12)}
                                        << QList<QByteArray>{ver} << QByteArray() << true;
    QTest::newRow("header alone") << QList<QByteArray>{bytes({0x55, 0x55})} << QList<QByteArray>{}
                                  << QByteArray() << true;
    QTest::newRow("nothing") << QList<QByteArray>{} << QList<QByteArray>{} << QByteArray() << false;
}

void TestArmBoard::splitter()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QByteArray, garbage);
    QFETCH(bool, partial);

    FrameSplitter s;
    QList<QByteArray> got;
    QByteArray stray;
    for (const QByteArray &c : chunks) {
        s.feed(c);
        QByteArray f;
        // One chunk may complete several frames, so next is called until it has no more to give.
        while (s.next(&f))
            got << f;
        // Garbage is gathered after every chunk and joined, so bytes handed out twice or out of
        // order would spoil the comparison.
        stray += s.takeGarbage();
    }
    QCOMPARE(got, frames);
    QCOMPARE(stray, garbage);
    QCOMPARE(s.hasPartial(), partial);
}

void TestArmBoard::splitterGivesUpOnAStaleTail()
{
    // A frame cut short must not swallow the command that follows it.
    FrameSplitter s;
    // Five bytes are enough to carry the length byte, so the splitter knows how many more to
    // expect and would count the next command's bytes towards them.
    const QByteArray cut = download(0, 1, 0, 100, {1, 2, 3, 4, 5, 6}).left(5);
    s.feed(cut);
    QByteArray f;
    QVERIFY(!s.next(&f));
    // Giving up is the caller's decision, made here by hand. The dropped bytes are not lost from
    // view: they come out as garbage below, and the next command is then recognised from its own
    // header.
    s.dropPartial();
    s.feed(frame(1));
    QVERIFY(s.next(&f));
    QCOMPARE(f, frame(1));
    QCOMPARE(s.takeGarbage(), cut);
    QVERIFY(!s.hasPartial());
}

void TestArmBoard::versionReply_data()
{
    QTest::addColumn<int>("servoType");
    QTest::newRow("PWM") << 1;
    QTest::newRow("bus") << 2;
    QTest::newRow("other") << 3;
    QTest::newRow("unknown") << 0;
}

// The servo type the board was built with comes back as byte 4, unchanged even for 0 and 3. Only
// the reply's size covers the last byte; its value is not compared.
void TestArmBoard::versionReply()
{
    QFETCH(int, servoType);
    ArmBoard board(servoType, kT0);
    const ArmBoard::Outcome out = board.handle(frame(1), kT0);
    QVERIFY(out.problem.isEmpty());
    QCOMPARE(out.reply.size(), 6);
    QCOMPARE(out.reply.left(4), bytes({0x55, 0x55, 0x04, 0x01}));
    QCOMPARE(int(quint8(out.reply.at(4))), servoType);
}

// Deviations travel as signed bytes written here without their sign: 251 is -5, 156 is -100 and
// 255 is -1.
void TestArmBoard::deviations_data()
{
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::addColumn<QByteArray>("expected"); // bytes 5, 7, ..., 15 of the reply

    QTest::newRow("fresh board") << QList<QByteArray>{} << bytes({0, 0, 0, 0, 0, 0});
    QTest::newRow("ID 3 set to -5") << QList<QByteArray>{frame(10, {3, 251})} << bytes({0, 0, 251, 0, 0, 0});
    QTest::newRow("ends of the range")
        << QList<QByteArray>{frame(10, {1, 100}), frame(10, {6, 156})} << bytes({100, 0, 0, 0, 0, 156});
    QTest::newRow("a later set wins") << QList<QByteArray>{frame(10, {2, 7}), frame(10, {2, 255})}
                                      << bytes({0, 255, 0, 0, 0, 0});
    // Command 11 replaces all six values at once: the 9 set before for ID 4 ends up as 156, that
    // is -100.
    QTest::newRow("stored as a whole")
        << QList<QByteArray>{frame(10, {4, 9}), frame(11, {1, 251, 2, 1, 3, 0, 4, 156, 5, 100, 6, 200})}
        << bytes({251, 1, 0, 156, 100, 200});
}

void TestArmBoard::deviations()
{
    QFETCH(QList<QByteArray>, commands);
    QFETCH(QByteArray, expected);

    ArmBoard board(1, kT0);
    for (const QByteArray &c : commands) {
        const ArmBoard::Outcome out = board.handle(c, kT0);
        QCOMPARE(out.problem, QString());
        // Byte 3 is the command. Storing all deviations (11) is acknowledged with an empty frame
        // of the same command, while setting a single one (10) is carried out without any reply.
        if (c.at(3) == 11)
            QCOMPARE(out.reply, bytes({0x55, 0x55, 0x02, 0x0B}));
        else
            QVERIFY(out.reply.isEmpty());
    }
    const QByteArray reply = board.handle(frame(2), kT0).reply;
    QCOMPARE(reply.size(), 16);
    QCOMPARE(reply.left(4), bytes({0x55, 0x55, 0x0E, 0x02}));
    // Six pairs of ID and deviation follow the four leading bytes, so servo 3 has its ID at byte 8
    // and its value at byte 9.
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(int(quint8(reply.at(4 + 2 * i))), i + 1);
        // Both sides are cast because plain char is signed on some platforms and unsigned on
        // others.
        QCOMPARE(quint8(reply.at(5 + 2 * i)), quint8(expected.at(i)));
    }
}

// Frames that are well formed as far as the length goes but ask for something the board does not
// accept. Each row differs from a valid command in one respect, so a row that fails points at the
// missing check.
void TestArmBoard::refusedFrames_data()
{
    QTest::addColumn<QByteArray>("bad");

    const Positions p{1500, 1500, 1500, 1500, 1500, 1500};
    QByteArray wrongId = download(0, 2, 0, 100, p);
    wrongId[10 + 3 * 2] = 9; // third pair names servo 9
    QByteArray fiveServos = download(0, 2, 0, 100, p);
    // Byte 7 is the servo count of a download. Six pairs still follow, so the count is wrong both
    // in itself and against the frame's size.
    fiveServos[7] = 5;
    QByteArray oneShort = download(0, 1, 0, 100, p);
    oneShort.chop(1);
    // The length byte is brought into line with the shortened frame. Otherwise the frame would
    // contradict its own length, and the row would no longer test the check on the contents.
    oneShort[2] = char(oneShort.size() - 2);

    QTest::newRow("unknown command") << frame(0x63);
    QTest::newRow("version with a parameter") << frame(1, {0});
    QTest::newRow("angles with a parameter") << frame(13, {1, 2});
    QTest::newRow("deviation for servo 7") << frame(10, {7, 5});
    QTest::newRow("deviation for servo 0") << frame(10, {0, 5});
    QTest::newRow("deviation without value") << frame(10, {3});
    QTest::newRow("stored deviations short") << frame(11, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0});
    QTest::newRow("stored deviations out of order") << frame(11, {2, 0, 1, 0, 3, 0, 4, 0, 5, 0, 6, 0});
    QTest::newRow("move of seven servos") << frame(3, {7, 0, 0});
    // Two servos are announced and one pair follows; reading the second would run past the end of
    // the frame.
    QTest::newRow("move count larger than its pairs") << frame(3, {2, 0, 0, 1, 0xDC, 0x05});
    QTest::newRow("move of servo 8") << moveFrame(0, {{8, 1500}});
    QTest::newRow("move cut inside the time") << frame(3, {1, 0});
    QTest::newRow("jog with two axes") << frame(4, {1, 2});
    // Slots run from 0 to 254: the erase test stores into 254 and plays it, while 255 is refused
    // for download and for run.
    QTest::newRow("download to slot 255") << download(255, 1, 0, 100, p);
    // The index counts from 0, so with two frames only 0 and 1 are valid.
    QTest::newRow("download index past count") << download(0, 2, 2, 100, p);
    QTest::newRow("download of no frames") << download(0, 0, 0, 100, p);
    QTest::newRow("download naming servo 9") << wrongId;
    QTest::newRow("download of five servos") << fiveServos;
    QTest::newRow("download one byte short") << oneShort;
    // The run count takes two bytes after the slot, and only its low byte is here.
    QTest::newRow("run without count") << frame(6, {0, 1});
    QTest::newRow("run of slot 255") << frame(6, {255, 1, 0});
}

void TestArmBoard::refusedFrames()
{
    QFETCH(QByteArray, bad);
    ArmBoard board(1, kT0);
    // Slot 4 is filled first, so a refused frame that wiped the stored groups would be noticed.
    // Slot 0, which the bad downloads name, stays empty for the opposite check.
    board.handle(download(4, 1, 0, 100, {1, 2, 3, 4, 5, 6}), kT0);
    const ArmBoard::Positions before = board.positions(kT0);

    const ArmBoard::Outcome out = board.handle(bad, kT0);
    QVERIFY(!out.problem.isEmpty());
    QVERIFY(out.reply.isEmpty());
    // Looking five seconds ahead catches a move that was started in spite of the refusal; at the
    // instant of the command such a move would not show yet.
    QCOMPARE(board.positions(kT0 + 5000 * kMs), before);
    QCOMPARE(board.deviations(), (ArmBoard::Deviations{}));
    QCOMPARE(board.storedGroup(0).frames.size(), 0);
    QCOMPARE(board.storedGroup(4).frames.size(), 1);
    QVERIFY(!board.isPlaying());
}

// Positions are interpolated between where a servo was at the command and its target. Servo 6 goes
// from 1500 to 500 in 1000 ms and is at 1000 after half the time.
void TestArmBoard::timedMoveIsLinear()
{
    ArmBoard board(1, kT0);
    const int from = ArmBoard::homePose(1)[0];
    QVERIFY(board.handle(moveFrame(1000, {{1, 1400}, {6, 500}}), kT0).problem.isEmpty());

    QCOMPARE(board.positions(kT0)[0], from);
    QCOMPARE(board.positions(kT0 + 500 * kMs)[0], from + (1400 - from) / 2);
    QCOMPARE(board.positions(kT0 + 500 * kMs)[5], 1000);
    QCOMPARE(board.positions(kT0 + 1000 * kMs)[0], 1400);
    // Asking about a later instant only computes: the move below is given for an earlier time than
    // this and still finds the servo at its halfway point.
    QCOMPARE(board.positions(kT0 + 9000 * kMs)[5], 500);
    // Servos that were not named stay where they were.
    QCOMPARE(board.positions(kT0 + 1000 * kMs)[2], ArmBoard::homePose(1)[2]);

    // A new move starts from where the servo is, not from where it was heading.
    board.handle(moveFrame(1000, {{6, 1500}}), kT0 + 500 * kMs);
    // The second move starts at 500 ms from 1000 and heads for 1500, so half of its own second
    // later the servo is at 1250. Had it started from the old target 500, this would be 1000.
    QCOMPARE(board.positions(kT0 + 1000 * kMs)[5], 1250);
    QCOMPARE(board.positions(kT0 + 1500 * kMs)[5], 1500);

    // A duration of zero has no span to divide by, so the target has to be reached at the instant
    // of the command itself.
    board.handle(moveFrame(0, {{3, 2500}}), kT0 + 2000 * kMs);
    QCOMPARE(board.positions(kT0 + 2000 * kMs)[2], 2500);
}

void TestArmBoard::emptyMoveStopsWhereTheArmIs()
{
    ArmBoard board(2, kT0);
    board.handle(moveFrame(1000, {{2, 850}}), kT0);
    // A move command without parameters is a stop. Servo 2 is on its way from 500 to 850 and has
    // covered half of it, 500 + 175 = 675.
    QCOMPARE(board.handle(frame(3), kT0 + 500 * kMs).problem, QString());
    QCOMPARE(board.positions(kT0 + 2000 * kMs)[1], 675);
    // The target is pulled back to the stopping point too, so nothing is left that could carry the
    // arm on to 850.
    QCOMPARE(board.targets()[1], 675);
}

void TestArmBoard::angleReplyLayout()
{
    ArmBoard board(1, kT0);
    // Values such as 0x0456 and 0x09AB have different high and low bytes, so swapped bytes would
    // give other numbers. The zero duration puts the servos there before the angles are asked for
    // at the same instant.
    board.handle(moveFrame(0, {{1, 1500}, {2, 0x0456}, {3, 500}, {4, 2500}, {5, 0x0321}, {6, 0x09AB}}), kT0);
    const QByteArray reply = board.handle(frame(13), kT0).reply;
    // Checked before anglesOf, which reads up to byte 21 without looking at the size.
    QCOMPARE(reply.size(), 22);
    QCOMPARE(reply.left(4), bytes({0x55, 0x55, 0x14, 0x0D}));
    QCOMPARE(reply.mid(4, 3), bytes({1, 0xDC, 0x05}));
    QCOMPARE(anglesOf(reply), (Positions{1500, 0x0456, 500, 2500, 0x0321, 0x09AB}));
    for (int i = 0; i < 6; ++i)
        QCOMPARE(int(reply.at(4 + 3 * i)), i + 1);
}

void TestArmBoard::resetMovesHome_data()
{
    QTest::addColumn<int>("servoType");
    QTest::addColumn<Positions>("home");
    QTest::newRow("PWM") << 1 << Positions{770, 1500, 644, 511, 1255, 1500};
    QTest::newRow("bus") << 2 << Positions{226, 500, 177, 129, 408, 500};
    // Any type other than 1 is expected to use the bus home pose, here shown with 5.
    QTest::newRow("other") << 5 << Positions{226, 500, 177, 129, 408, 500};
}

void TestArmBoard::resetMovesHome()
{
    QFETCH(int, servoType);
    QFETCH(Positions, home);

    ArmBoard board(servoType, kT0);
    QCOMPARE(board.positions(kT0), home);
    board.handle(moveFrame(0, {{1, 1000}, {2, 1000}, {3, 1000}, {4, 1000}, {5, 1000}, {6, 1000}}), kT0);
    // The arm is taken away from home and an endless playback with a long frame is started, so
    // that the reset has both a pose to leave and a playback to end.
    board.handle(download(0, 1, 0, 5000, {1, 2, 3, 4, 5, 6}), kT0);
    board.handle(frame(6, {0, 0, 0}), kT0);
    QVERIFY(board.isPlaying());

    QCOMPARE(board.handle(frame(12), kT0 + kMs).problem, QString());
    QVERIFY(!board.isPlaying());
    QCOMPARE(board.targets(), home);
    // The targets are home at once but the servos still travel: a reset that jumped would be
    // caught one millisecond after the command.
    QVERIFY(board.positions(kT0 + 2 * kMs) != home);
    // The travel time runs from the reset at kT0 + kMs, not from the start of the test.
    QCOMPARE(board.positions(kT0 + kMs + ArmBoard::kResetMoveMs * kMs), home);
}

// Jog parameters are signed bytes added up per axis: F8 is -8 and FD is -3, so the two frames {0,
// -8, 0} and {2, 0, -3} sum to {2, -8, -3}. The step counter goes up by one per frame, whatever
// number of axes it moves.
void TestArmBoard::jogStepsAccumulateSigned()
{
    ArmBoard board(1, kT0);
    board.handle(frame(4, {0x00, 0xF8, 0x00}), kT0);
    board.handle(frame(4, {2, 0, 0xFD}), kT0);
    const ArmBoard::Jog jog = board.jog();
    QCOMPARE(jog.x, 2);
    QCOMPARE(jog.y, -8);
    QCOMPARE(jog.z, -3);
    QCOMPARE(jog.steps, 2);
}

void TestArmBoard::downloadStoresAndReplaces()
{
    ArmBoard board(1, kT0);
    const Positions a{600, 2500, 500, 501, 502, 2499}, b{1500, 1500, 1500, 1500, 1500, 1500};
    // The two frames of a group arrive as separate commands, each acknowledged by itself. 65535 is
    // the longest duration two bytes can hold and would turn negative if read as signed.
    for (const QByteArray &f : {download(7, 2, 0, 1000, a), download(7, 2, 1, 65535, b)}) {
        const ArmBoard::Outcome out = board.handle(f, kT0);
        QCOMPARE(out.problem, QString());
        QCOMPARE(out.reply, bytes({0x55, 0x55, 0x02, 0x19}));
    }
    ArmBoard::StoredGroup g = board.storedGroup(7);
    QCOMPARE(g.count, 2);
    QCOMPARE(g.frames.keys(), (QList<int>{0, 1}));
    QCOMPARE(g.frames.value(0), (ArmBoard::Frame{1000, a}));
    QCOMPARE(g.frames.value(1), (ArmBoard::Frame{65535, b}));
    // The neighbouring slot shows that the slot number is really used to choose where the group
    // goes.
    QCOMPARE(board.storedGroup(6).frames.size(), 0);

    // A new download into the slot starts at index 0 and drops the old group.
    board.handle(download(7, 3, 0, 20, b), kT0);
    g = board.storedGroup(7);
    QCOMPARE(g.count, 3);
    QCOMPARE(g.frames.keys(), (QList<int>{0}));
    QCOMPARE(g.frames.value(0).durationMs, 20);
}

void TestArmBoard::eraseClearsEverySlot()
{
    ArmBoard board(1, kT0);
    const Positions p{1, 2, 3, 4, 5, 6};
    board.handle(download(0, 1, 0, 1000, p), kT0);
    // The first and last valid slots are filled, so an erase that stops short at either end is
    // found out.
    board.handle(download(254, 1, 0, 1000, p), kT0);
    board.handle(frame(6, {254, 1, 0}), kT0);
    QVERIFY(board.isPlaying());

    const ArmBoard::Outcome out = board.handle(frame(8), kT0 + 100 * kMs);
    QCOMPARE(out.reply, bytes({0x55, 0x55, 0x02, 0x08}));
    QVERIFY(!board.isPlaying());
    QCOMPARE(board.storedGroup(0).frames.size(), 0);
    QCOMPARE(board.storedGroup(254).frames.size(), 0);
    // Stopped where it was, not at the stored frame's end.
    const Positions there = board.positions(kT0 + 100 * kMs);
    // The erase came 100 ms into a frame of 1000 ms. If the motion had been left running, the arm
    // would be further along five seconds later.
    QCOMPARE(board.positions(kT0 + 5000 * kMs), there);
}

// advance is what moves playback from frame to frame; positions only interpolates within the
// current one. Frame 0 lasts until 1000 ms and frame 1 until 1500 ms, and both limits are tested
// one millisecond before and exactly on time.
void TestArmBoard::playbackFollowsFrameDurations()
{
    ArmBoard board(1, kT0);
    const Positions a{1000, 1000, 1000, 1000, 1000, 1000}, b{1400, 2000, 2000, 2000, 2000, 2000};
    board.handle(download(3, 2, 0, 1000, a), kT0);
    board.handle(download(3, 2, 1, 500, b), kT0);

    // The parameters are the slot and then the number of runs, low byte first: slot 3, once.
    QCOMPARE(board.handle(frame(6, {3, 1, 0}), kT0).problem, QString());
    QVERIFY(board.isPlaying());
    QCOMPARE(board.playingSlot(), 3);
    QCOMPARE(board.targets(), a);

    board.advance(kT0 + 999 * kMs);
    QCOMPARE(board.targets(), a);
    board.advance(kT0 + 1000 * kMs);
    QCOMPARE(board.targets(), b);
    // Frame 1 began at 1000 ms, so after 250 of its 500 ms servo 2 is halfway from 1000 to 2000.
    QCOMPARE(board.positions(kT0 + 1250 * kMs)[1], 1500);
    board.advance(kT0 + 1499 * kMs);
    QVERIFY(board.isPlaying());
    board.advance(kT0 + 1500 * kMs);
    QVERIFY(!board.isPlaying());
    QCOMPARE(board.positions(kT0 + 1500 * kMs), b);

    // Stop in the middle of the first frame: the arm stays where it got to.
    board.handle(frame(6, {3, 1, 0}), kT0 + 2000 * kMs);
    QCOMPARE(board.handle(frame(7), kT0 + 2500 * kMs).problem, QString());
    QVERIFY(!board.isPlaying());
    // This run started from 2000, where the last one ended, and was heading for 1000; half of the
    // first frame brings servo 2 to 1500.
    QCOMPARE(board.positions(kT0 + 9000 * kMs)[1], 1500);
}

void TestArmBoard::endlessPlaybackRepeatsUntilStopped()
{
    ArmBoard board(1, kT0);
    const Positions a{1000, 1000, 1000, 1000, 1000, 1000}, b{1400, 2000, 2000, 2000, 2000, 2000};
    board.handle(download(9, 2, 0, 100, a), kT0);
    board.handle(download(9, 2, 1, 100, b), kT0);
    // A run count of 0 means without end.
    board.handle(frame(6, {9, 0, 0}), kT0);

    // One call has to catch up on many frames. A round takes 200 ms, so 10050 ms are 50 full
    // rounds and 50 ms, which is inside the first frame; at 10150 ms the remainder is 150 and the
    // second frame is playing. Starting each frame at the time of the call, not at its due time,
    // would drift away from this.
    board.advance(kT0 + 10050 * kMs);
    QVERIFY(board.isPlaying());
    QCOMPARE(board.targets(), a);
    board.advance(kT0 + 10150 * kMs);
    QCOMPARE(board.targets(), b);
    board.handle(frame(7), kT0 + 10160 * kMs);
    QVERIFY(!board.isPlaying());
}

// A well-formed run of a slot that holds nothing: taken, nothing plays, and the note says
// why the arm stays.
void TestArmBoard::runOfAnEmptySlotPlaysNothing()
{
    ArmBoard board(1, kT0);
    // The outcome keeps two kinds of message apart: problem is for a frame that is refused, note
    // for one that is accepted but has an effect worth telling.
    const ArmBoard::Outcome out = board.handle(frame(6, {7, 1, 0}), kT0);
    QCOMPARE(out.problem, QString());
    QCOMPARE(out.note, QStringLiteral("slot 7 is empty: nothing to play"));
    QVERIFY(out.reply.isEmpty());
    QVERIFY(!board.isPlaying());
    QCOMPARE(board.positions(kT0 + 5000 * kMs), ArmBoard::homePose(1));
}

void TestArmBoard::valuesBeyondTheTablesAreHeldAtTheirEnds_data()
{
    QTest::addColumn<int>("servoType");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("note");
    QTest::addColumn<Positions>("targets");   // where the servos head, or
    QTest::addColumn<Positions>("stored");    // the frame stored in slot 0, or
    QTest::addColumn<Positions>("deviations"); // the deviations, whichever the command sets

    const Positions pwmHome = ArmBoard::homePose(1), busHome = ArmBoard::homePose(2), none{};
    // Only servo 5 is named, so the other five targets stay at the home pose.
    QTest::newRow("shoulder far past the top")
        << 1 << moveFrame(0, {{5, 65535}}) << "ID5 asked 65535, took 2500"
        << Positions{770, 1500, 644, 511, 2500, 1500} << none << none;
    // Just the value out of range is changed: 100 becomes 200 for servo 1, while 800 for servo 6
    // is taken as it is.
    QTest::newRow("bus gripper below its range, base within")
        << 2 << moveFrame(500, {{1, 100}, {6, 800}}) << "ID1 asked 100, took 200"
        << Positions{200, 500, 177, 129, 408, 800} << none << none;
    // Limits apply when the frame is stored, and they differ per servo: 100 becomes 600 for servo
    // 1 and 3000 becomes 2500 for servo 3. Storing moves nothing, so the targets remain at home.
    QTest::newRow("stored frame past both ends")
        << 1 << download(0, 1, 0, 100, {100, 1500, 3000, 1500, 1500, 1500}) << "ID3 asked 3000, took 2500"
        << pwmHome << Positions{600, 1500, 2500, 1500, 1500, 1500} << none;
    QTest::newRow("deviation of -128") << 1 << frame(10, {2, 0x80}) << "ID2 asked -128, took -100" << pwmHome
                                       << none << Positions{0, -100, 0, 0, 0, 0};
    // As signed bytes 127 is cut to 100 and 0x9B, which is -101, to -100; the 5 between them
    // passes unchanged.
    QTest::newRow("stored deviations beyond 100")
        << 2 << frame(11, {1, 127, 2, 5, 3, 0x9B, 4, 0, 5, 0, 6, 0}) << "ID3 asked -101, took -100" << busHome
        << none << Positions{100, 5, -100, 0, 0, 0};
}

// A servo cannot go past its range and a deviation trims at most 100 either way: the
// frame is carried out as far as it can be, and its note says what was asked and done.
void TestArmBoard::valuesBeyondTheTablesAreHeldAtTheirEnds()
{
    QFETCH(int, servoType);
    QFETCH(QByteArray, command);
    QFETCH(QString, note);
    QFETCH(Positions, targets);
    QFETCH(Positions, stored);
    QFETCH(Positions, deviations);

    ArmBoard board(servoType, kT0);
    const ArmBoard::Outcome out = board.handle(command, kT0);
    QCOMPARE(out.problem, QString());
    // Some rows have two values corrected, so the expected text is looked for inside the note and
    // not compared with the whole of it.
    QVERIFY2(out.note.contains(note), qPrintable(out.note));
    QCOMPARE(board.targets(), targets);
    // An all-zero column means that the row stores no frame, so the acknowledgement and the slot
    // are checked for the download row alone.
    if (stored != Positions{}) {
        QCOMPARE(out.reply, bytes({0x55, 0x55, 0x02, 0x19}));
        QCOMPARE(board.storedGroup(0).frames.value(0).positions, stored);
    }
    QCOMPARE(Positions(board.deviations()), deviations);
    // One second is longer than the longest move in the table, so the arm has arrived. The rows
    // with deviations expect plain home angles here: a deviation does not shift the positions that
    // are read back.
    QCOMPARE(board.angleReply(kT0 + 1000 * kMs), angleReply(targets));
}

void TestArmBoard::servoTypeChangeKeepsThePose_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<Positions>("positions");
    QTest::newRow("PWM to bus") << 1 << 2 << Positions{1000, 900, 2100, 1700, 1255, 2400};
    QTest::newRow("bus to PWM") << 2 << 1 << Positions{600, 200, 700, 300, 408, 850};
    QTest::newRow("bus to another non-PWM type") << 2 << 3 << Positions{600, 200, 700, 300, 408, 850};
}

// Another kind of servo under the same arm: the positions are carried into the new units,
// so the arm is drawn and read back in the same pose, within the new ranges.
void TestArmBoard::servoTypeChangeKeepsThePose()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(Positions, positions);

    ArmBoard board(from, kT0);
    board.handle(moveFrame(0, {{1, positions[0]}, {2, positions[1]}, {3, positions[2]}, {4, positions[3]},
                               {5, positions[4]}, {6, positions[5]}}),
                 kT0);
    // The same positions go into slot 0, so that the live pose and the stored frame can later be
    // held against one converted result.
    board.handle(download(0, 1, 0, 100, positions), kT0);
    // The pose has to be worked out with the old type, before the change: the same numbers mean
    // other angles in the new units.
    const armpose::Pose before = armpose::poseOf(board.positions(kT0), from);

    board.setServoType(to);
    const Positions now = board.positions(kT0);
    const armpose::Pose after = armpose::poseOf(now, to);
    // Converted positions are whole counts, so rounding may shift an angle slightly; 90 / 375 =
    // 0.24 degrees is the difference allowed.
    const double step = 90.0 / 375; // one bus count, in degrees
    for (const auto &[a, b] : {std::pair{before.base, after.base}, {before.shoulder, after.shoulder},
                               {before.elbow, after.elbow}, {before.wrist, after.wrist},
                               {before.rotation, after.rotation}})
        QVERIFY2(std::abs(a - b) <= step, qPrintable(QStringLiteral("%1 against %2").arg(a).arg(b)));
    // The angles above are compared for five joints; this covers all six servos. IDs start at 1
    // and the array at 0, hence the id - 1.
    for (int id = 1; id <= 6; ++id) {
        const armpose::Range r = armpose::rangeOf(id, to);
        QVERIFY(now[size_t(id - 1)] >= r.low && now[size_t(id - 1)] <= r.high);
    }
    // Targets equal to the present positions mean that the change of units itself sets nothing in
    // motion.
    QCOMPARE(board.targets(), now);
    // A stored group plays in the new units too.
    QCOMPARE(board.storedGroup(0).frames.value(0).positions, now);
}

void TestArmBoard::faultsShapeReplies_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("none") << int(ArmFault::None);
    QTest::newRow("silent") << int(ArmFault::Silent);
    QTest::newRow("flood") << int(ArmFault::Flood);
    QTest::newRow("garbage before") << int(ArmFault::GarbageBefore);
    QTest::newRow("garbage instead") << int(ArmFault::GarbageInstead);
    QTest::newRow("short") << int(ArmFault::Short);
    QTest::newRow("late") << int(ArmFault::Late);
}

void TestArmBoard::faultsShapeReplies()
{
    QFETCH(int, fault);
    const auto f = ArmFault(fault);
    ArmFault back;
    // The name of every fault in the table must lead back to the same fault. The result goes into
    // back, which has no value until then; a failed lookup ends the test here, before it is read.
    QVERIFY(armFaultFromName(armFaultName(f), &back));
    QCOMPARE(back, f);

    // A fixed seed makes the random lengths and bytes the same on every run, so a failure can be
    // repeated.
    std::mt19937 rng(1);
    const QByteArray reply = ArmBoard(1, 0).angleReply(0);
    // Fifty rounds with one generator going on from round to round try many different random
    // shapes, where a single round might miss a bad one.
    for (int round = 0; round < 50; ++round) {
        const ShapedReply s = shapeReply(reply, f, 300, rng);
        // A command that gets no reply stays without one: no fault may make up bytes out of an
        // empty reply.
        QCOMPARE(shapeReply({}, f, 300, rng).bytes, QByteArray());
        switch (f) {
        case ArmFault::None:
            QCOMPARE(s.bytes, reply);
            QCOMPARE(s.extraDelayMs, 0);
            break;
        // Neither of these lets anything of the real reply through the shaping.
        case ArmFault::Silent:
        case ArmFault::Flood:
            QVERIFY(s.bytes.isEmpty());
            break;
        case ArmFault::GarbageBefore:
            QVERIFY(s.bytes.size() > reply.size());
            QVERIFY(s.bytes.endsWith(reply));
            // The part in front of the reply is cut out for this check, as the reply itself starts
            // with 0x55. Without that byte the garbage cannot be taken for the start of a frame.
            QVERIFY(!s.bytes.left(s.bytes.size() - reply.size()).contains(char(0x55)));
            break;
        case ArmFault::GarbageInstead:
            QCOMPARE(s.bytes.size(), reply.size());
            QVERIFY(!s.bytes.contains(char(0x55)));
            break;
        case ArmFault::Short:
            QVERIFY(!s.bytes.isEmpty());
            QVERIFY(s.bytes.size() < reply.size());
            // What remains is a true beginning of the reply, at least one byte and never the
            // whole.
            QVERIFY(reply.startsWith(s.bytes));
            break;
        case ArmFault::Late:
            QCOMPARE(s.bytes, reply);
            // The bytes are untouched and the delay passed in as 300 comes back for the caller to
            // apply; shapeReply does not wait itself.
            QCOMPARE(s.extraDelayMs, 300);
            break;
        }
    }
}

// No application object is created, since the board gets its time as an argument and needs no
// event loop. The class with Q_OBJECT is defined in this source file, so its moc output is
// included after it.
QTEST_APPLESS_MAIN(TestArmBoard)
#include "tst_armboard.moc"
