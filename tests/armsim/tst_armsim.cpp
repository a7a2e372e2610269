// The simulator as the host meets it: through its pseudo-terminal, with hand-written
// request bytes and plain POSIX reads.

#include "armframes.h"
#include "armsim.h"
#include "ptyclient.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

#include <csignal>

#include <sys/stat.h>

using namespace armframes;

namespace {

// Drives the simulator from outside as a host does: PtyClient opens its link, writes request
// frames and checks the bytes that come back, while the simulator's own accessors confirm what it
// received and stored. init and cleanup surround each test row with a fresh simulator, link, log
// and open port, so frame counts start at zero. Replies and moves take real time here, so the
// tests wait for frames or poll instead of assuming an instant. Later tests start the simulator as
// a separate program for its options, signals, shared link and memory use, and leave the one from
// init idle.
const QByteArray kReadVersion = frame(1);
const QByteArray kReadDeviations = frame(2);
const QByteArray kReadAngles = frame(13);
const QByteArray kErase = frame(8);

int angleAt(const QByteArray &reply, int id)
{
    // The reply holds three bytes per servo from offset 4: the ID, then the position, low byte
    // first. ID 1 is read at 5 and ID 6 at 20, so 22 bytes are needed. A shorter reply gives -1,
    // which is no position, and a polling caller simply asks again.
    return reply.size() < 22 ? -1 : u16At(reply, 5 + 3 * (id - 1));
}

bool pathPresent(const QString &path)
{
    struct stat st{};
    // lstat looks at the link itself. A call that follows links would report a link whose device
    // is gone as absent, and the tests for links left behind or removed would prove nothing.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Where a new simulator's arm stands. It is written out in numbers, so a change of the home pose
// shows up here as a failure.
const ArmBoard::Positions kPwmHome{770, 1500, 644, 511, 1255, 1500};

} // namespace

class TestArmSim : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void versionReply_data();
    void versionReply();
    void deviations_data();
    void deviations();
    void anglesAfterAnImmediateMove();
    void timedMovePassesThroughTheMiddle();
    void replyTakesTheLineTime();
    void storedGroupsDownloadRunAndErase();
    void garbageBetweenFramesIsSkipped();
    void frameInPiecesIsKeptUntilWhole();
    void refusedFrameIsRecordedAndUnanswered();
    void faults_data();
    void faults();
    void faultCanChangeWhileRunning();
    void floodKeepsComingUntilLifted();
    void vanishTakesTheDeviceAway();
    void logFileHoldsEveryFrame();
    void programServesOnItsLinkAndCleansUp_data();
    void programServesOnItsLinkAndCleansUp();
    void programRefusesBadOptions_data();
    void programRefusesBadOptions();
    void closedPortLeavesNothingForTheNextOpening_data();
    void closedPortLeavesNothingForTheNextOpening();
    void hostThatComesAndGoesAtOnceLeavesNothing();
    void positionBeyondTheRangeIsHeldAtItsEndAndLogged();
    void servoTypeChangeKeepsThePoseOnTheLine();
    void secondProgramOnALiveLinkIsRefused();
    void linkLeftByAKilledProgramIsTakenOver();
    void startsRacingAStopLeaveOneServing();
    void programMemoryStaysFlatOverManyFrames();

private:
    // Starts the program with `args`, and returns the device it printed (empty on failure).
    static QString startProgram(QProcess &program, const QStringList &args);
    // The program answers on `link`, which leads to its `device`, and removes the link as it
    // ends.
    static void servesThenCleansUp(QProcess &program, const QString &link, const QString &device);

    QString linkPath() const { return m_dir->filePath(QStringLiteral("arm")); }
    QString logPath() const { return m_dir->filePath(QStringLiteral("frames.log")); }

    // Members are destroyed in reverse order, so the simulator goes before the directory that
    // holds its link and log. cleanup keeps the same order: host, simulator, directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ArmSim> m_sim;
    PtyClient m_host;
};

void TestArmSim::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    ArmSim::Options o;
    o.linkPath = linkPath();
    o.logPath = logPath();
    m_sim = std::make_unique<ArmSim>(o);
    QString error;
    QVERIFY2(m_sim->start(&error), qPrintable(error));
    // With a link asked for, portPath is the link and devicePath the terminal behind it. Opening
    // the port here means a test that needs a newly arrived host has to close it first.
    QCOMPARE(m_sim->portPath(), linkPath());
    QVERIFY(m_sim->devicePath().startsWith(QLatin1String("/dev/pts/")));
    QVERIFY(m_host.open(m_sim->portPath()));
}

void TestArmSim::cleanup()
{
    m_host.close();
    m_sim.reset();
    m_dir.reset();
}

void TestArmSim::versionReply_data()
{
    QTest::addColumn<int>("servoType");
    QTest::newRow("PWM") << 1;
    QTest::newRow("bus") << 2;
    QTest::newRow("other") << 3;
}

void TestArmSim::versionReply()
{
    QFETCH(int, servoType);
    m_sim->setServoType(servoType);
    const QByteArray reply = m_host.exchange(kReadVersion, 6);
    QCOMPARE(reply.size(), 6);
    QCOMPARE(int(reply.at(4)), servoType);
    // The last byte is copied from the reply into the expected value, so it is left open; the
    // others are fixed. The size is checked beforehand because at() needs the bytes to be there.
    QCOMPARE(reply, bytes({0x55, 0x55, 0x04, 0x01, servoType, reply.at(5)}));
}

void TestArmSim::deviations_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("ack");
    QTest::addColumn<QByteArray>("expected"); // bytes 5, 7, ..., 15 of the reply

    // Deviations travel as signed bytes: 251 is -5, 156 is -100 and 255 is -1. The live trim has
    // no acknowledgement, shown by the empty column, while the store is answered with its own
    // command number.
    QTest::newRow("live trim of ID 3 to -5") << frame(10, {3, 251}) << QByteArray()
                                             << bytes({0, 0, 251, 0, 0, 0});
    QTest::newRow("store all six")
        << frame(11, {1, 100, 2, 156, 3, 251, 4, 0, 5, 1, 6, 255}) << bytes({0x55, 0x55, 0x02, 0x0B})
        << bytes({100, 156, 251, 0, 1, 255});
}

void TestArmSim::deviations()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, ack);
    QFETCH(QByteArray, expected);

    // Without an acknowledgement there is nothing to read, so the simulator is asked whether the
    // frame has arrived.
    if (ack.isEmpty()) {
        QVERIFY(m_host.write(command));
        QVERIFY(m_sim->waitForFrames(1, 2000));
    } else {
        QCOMPARE(m_host.exchange(command, ack.size()), ack);
    }
    const QByteArray reply = m_host.exchange(kReadDeviations, 16);
    QCOMPARE(reply.size(), 16);
    QCOMPARE(reply.left(4), bytes({0x55, 0x55, 0x0E, 0x02}));
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(int(reply.at(4 + 2 * i)), i + 1);
        QCOMPARE(quint8(reply.at(5 + 2 * i)), quint8(expected.at(i)));
    }
    QCOMPARE(m_sim->deviations()[2], int(qint8(expected.at(2))));
    // Nothing may be left over, such as an acknowledgement for the live trim.
    QVERIFY(m_host.readUntilQuiet(100).isEmpty());
}

void TestArmSim::anglesAfterAnImmediateMove()
{
    // 0x0302 has two different small bytes, so a swap of low and high would give 0x0203 and be
    // noticed.
    const ArmBoard::Positions p{1500, 2500, 500, 1234, 0x0302, 2499};
    QVERIFY(m_host.write(moveAll(0, p)));
    QVERIFY(m_sim->waitForFrames(1, 2000));
    const QByteArray reply = m_host.exchange(kReadAngles, 22);
    QCOMPARE(reply, angleReply(p));
    // Checks the byte order without the angleReply helper: 1500 is 0x05DC, sent as DC 05.
    QCOMPARE(reply.mid(5, 2), bytes({0xDC, 0x05}));
}

void TestArmSim::timedMovePassesThroughTheMiddle()
{
    // The parameters are a servo count, the time, then ID and position, low bytes first: 0x0320 is
    // 800 and 0x09C4 is 2500.
    QVERIFY(m_host.write(frame(3, {1, 0x20, 0x03, 2, 0xC4, 0x09}))); // ID 2 to 2500 in 800 ms
    // Each try asks anew. A reply takes about 23 ms on the line, so many samples fit into the 800
    // ms. Both bounds are strict: an arm that jumped straight to its target would not pass.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const int at = angleAt(m_host.exchange(kReadAngles, 22), 2);
            return at > 1500 && at < 2500;
        }(),
        3000);
    QTRY_COMPARE_WITH_TIMEOUT(angleAt(m_host.exchange(kReadAngles, 22), 2), 2500, 5000);
    QCOMPARE(angleAt(m_host.exchange(kReadAngles, 22), 1), kPwmHome[0]);
}

void TestArmSim::replyTakesTheLineTime()
{
    // 22 bytes at 9600 baud cannot all be there sooner than 22 byte times after asking.
    QElapsedTimer t;
    // The clock starts before the request is written, so it cannot miss part of the wait. Just a
    // lower bound is checked, which a slow machine does not upset.
    t.start();
    const QByteArray reply = m_host.exchange(kReadAngles, 22);
    const qint64 elapsedUs = t.nsecsElapsed() / 1000;
    QCOMPARE(reply.size(), 22);
    QVERIFY2(elapsedUs >= 22 * ArmSim::kByteTimeUs, qPrintable(QString::number(elapsedUs)));
}

void TestArmSim::storedGroupsDownloadRunAndErase()
{
    const ArmBoard::Positions a{1000, 1000, 1000, 1000, 1000, 1000}, b{1400, 2100, 2200, 2300, 2400, 2500};
    const QByteArray ack = bytes({0x55, 0x55, 0x02, 0x19});
    QCOMPARE(m_host.exchange(download(5, 2, 0, 200, a), 4), ack);
    // 30000 ms keeps the second frame running while the test looks at it, so that the stop, and
    // not the end of the group, is what ends the playing.
    QCOMPARE(m_host.exchange(download(5, 2, 1, 30000, b), 4), ack);

    const ArmBoard::StoredGroup g = m_sim->storedGroup(5);
    QCOMPARE(g.count, 2);
    QCOMPARE(g.frames.value(0), (ArmBoard::Frame{200, a}));
    QCOMPARE(g.frames.value(1), (ArmBoard::Frame{30000, b}));

    QVERIFY(m_host.write(frame(6, {5, 1, 0})));
    // The targets become `b` once the first frame's 200 ms are over, which shows that the group
    // went on from one frame to the next.
    QTRY_COMPARE(m_sim->targets(), b);
    QVERIFY(m_sim->isPlaying());
    QCOMPARE(m_sim->playingSlot(), 5);
    QVERIFY(m_host.write(frame(7)));
    QTRY_VERIFY(!m_sim->isPlaying());

    QCOMPARE(m_host.exchange(kErase, 4), bytes({0x55, 0x55, 0x02, 0x08}));
    QCOMPARE(m_sim->storedGroup(5).frames.size(), 0);
    QVERIFY(m_sim->garbageReceived().isEmpty());
}

void TestArmSim::garbageBetweenFramesIsSkipped()
{
    // The first stretch has a lone 0x55 in it: one such byte does not open a frame, it takes two.
    // The second stretch lies between two whole frames, so the search for a header has to begin
    // again after a frame was taken.
    QVERIFY(m_host.write(bytes({0xAA, 0x55, 0x01}) + kReadVersion + bytes({0x00, 0x13}) + kReadAngles));
    const QByteArray replies = m_host.readCount(6 + 22);
    QCOMPARE(replies.left(4), bytes({0x55, 0x55, 0x04, 0x01}));
    QCOMPARE(replies.mid(6), angleReply(kPwmHome));

    const QList<ArmSim::ReceivedFrame> got = m_sim->frames();
    QCOMPARE(got.size(), 2);
    QCOMPARE(got.at(0).bytes, kReadVersion);
    QCOMPARE(got.at(1).bytes, kReadAngles);
    // Skipped bytes from both gaps are kept together in the order they came, without the frames
    // between them.
    QCOMPARE(m_sim->garbageReceived(), bytes({0xAA, 0x55, 0x01, 0x00, 0x13}));
}

void TestArmSim::frameInPiecesIsKeptUntilWhole()
{
    const QByteArray move = moveAll(0, {600, 700, 800, 900, 1000, 1100});
    // The frame has 25 bytes. The first cut falls after the header, before the length is known;
    // the second falls between the ID of servo 2 and its position.
    QVERIFY(m_host.write(move.left(2)));
    QVERIFY(m_host.write(move.mid(2, 9)));
    QVERIFY(m_host.write(move.mid(11)));
    QVERIFY(m_sim->waitForFrames(1, 2000));
    QCOMPARE(m_sim->frames().at(0).bytes, move);
    QCOMPARE(m_sim->frames().at(0).problem, QString());
    QCOMPARE(m_host.exchange(kReadAngles, 22), angleReply({600, 700, 800, 900, 1000, 1100}));
}

void TestArmSim::refusedFrameIsRecordedAndUnanswered()
{
    QVERIFY(m_host.write(frame(0x63, {1, 2})));
    // A refused frame counts as received, so waiting for it works as for a good one.
    QVERIFY(m_sim->waitForFrames(1, 2000));
    QVERIFY(!m_sim->frames().at(0).problem.isEmpty());
    QVERIFY(m_host.readUntilQuiet(200).isEmpty());
    // The refusal must not upset the port: the next request is answered as usual.
    QCOMPARE(m_host.exchange(kReadVersion, 6).size(), 6);
}

void TestArmSim::faults_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("none") << int(ArmFault::None);
    QTest::newRow("silent") << int(ArmFault::Silent);
    QTest::newRow("garbage before") << int(ArmFault::GarbageBefore);
    QTest::newRow("garbage instead") << int(ArmFault::GarbageInstead);
    QTest::newRow("short") << int(ArmFault::Short);
    QTest::newRow("late") << int(ArmFault::Late);
}

void TestArmSim::faults()
{
    QFETCH(int, fault);
    const auto f = ArmFault(fault);
    constexpr int kLateMs = 400;
    m_sim->setLateDelayMs(kLateMs);
    m_sim->setFault(f);
    const QByteArray reply = angleReply(kPwmHome);

    QElapsedTimer t;
    t.start();
    QVERIFY(m_host.write(kReadAngles));
    QByteArray got;
    // readOnce gives -2 when nothing came in time. The time is taken right after this first read,
    // since the wait for quiet that follows would add its own 150 ms and hide when the reply
    // began.
    const int first = m_host.readOnce(&got, f == ArmFault::Late ? kLateMs + 2000 : 500);
    const qint64 firstMs = t.elapsed();
    got += m_host.readUntilQuiet(150);
    // The request is recorded under these faults too, even when nothing is answered: they change
    // the reply, not the receiving.
    QVERIFY(m_sim->waitForFrames(1, 2000));

    switch (f) {
    case ArmFault::None:
        QCOMPARE(got, reply);
        break;
    case ArmFault::Silent:
        QCOMPARE(first, -2);
        QVERIFY(got.isEmpty());
        break;
    case ArmFault::GarbageBefore:
        QVERIFY(got.size() > reply.size());
        QVERIFY(got.endsWith(reply));
        // Garbage has no 0x55 in it, so a host cannot take part of it for a header and the real
        // reply can still be found.
        QVERIFY(!got.left(got.size() - reply.size()).contains(char(0x55)));
        break;
    case ArmFault::GarbageInstead:
        QCOMPARE(got.size(), reply.size());
        QVERIFY(!got.contains(char(0x55)));
        break;
    case ArmFault::Short:
        QVERIFY(!got.isEmpty());
        QVERIFY(got.size() < reply.size());
        // A short reply is the true one cut off, not other bytes of a smaller number.
        QVERIFY(reply.startsWith(got));
        break;
    case ArmFault::Late:
        QVERIFY2(firstMs >= kLateMs, qPrintable(QString::number(firstMs)));
        QCOMPARE(got, reply);
        break;
    case ArmFault::Flood:
        QFAIL("flood has a test of its own");
    }
}

void TestArmSim::faultCanChangeWhileRunning()
{
    m_sim->setFault(ArmFault::Silent);
    QVERIFY(m_host.write(kReadVersion));
    QVERIFY(m_sim->waitForFrames(1, 2000));
    // The question asked under the fault stays unanswered; lifting the fault below then serves the
    // next one without the port being opened again.
    QVERIFY(m_host.readUntilQuiet(150).isEmpty());

    m_sim->setFault(ArmFault::None);
    QCOMPARE(m_host.exchange(kReadVersion, 6).left(4), bytes({0x55, 0x55, 0x04, 0x01}));
    QCOMPARE(m_sim->fault(), ArmFault::None);
}

void TestArmSim::floodKeepsComingUntilLifted()
{
    constexpr int kPlenty = 64 * 1024;
    m_sim->setFault(ArmFault::Flood);
    // Nothing has been asked, yet bytes come. At 9600 baud 64 KiB would take about 68 seconds, so
    // reaching them within the limit shows that the flood is not held to the line's speed.
    QVERIFY(m_host.readCount(kPlenty, 10000).size() >= kPlenty);

    m_sim->setFault(ArmFault::None);
    // The first read drains what was still queued when the flood ended, and the second shows that
    // no more follows. Without the draining, the version reply would be looked for among old
    // bytes.
    m_host.readUntilQuiet(200, 10000);
    QVERIFY(m_host.readUntilQuiet(200).isEmpty());
    QCOMPARE(m_host.exchange(kReadVersion, 6).left(4), bytes({0x55, 0x55, 0x04, 0x01}));
}

void TestArmSim::vanishTakesTheDeviceAway()
{
    const QString device = m_sim->devicePath();
    QVERIFY(pathPresent(device));
    QVERIFY(pathPresent(linkPath()));

    // The host keeps its port open through this, so the checks below show what a program meets
    // when the device goes away under it.
    m_sim->vanish();
    QVERIFY(m_sim->isVanished());
    QVERIFY(!pathPresent(device));
    QVERIFY(!pathPresent(linkPath()));

    QByteArray got;
    const int n = m_host.readOnce(&got, 1000);
    QVERIFY2(n == 0 || n == -1, qPrintable(QString::number(n))); // end of file or error, not silence
    QVERIFY(!m_host.write(kReadVersion));
    PtyClient again;
    QVERIFY(!again.open(device));
}

void TestArmSim::logFileHoldsEveryFrame()
{
    const QList<QByteArray> sent{kReadVersion, frame(10, {3, 251}), frame(0x63)};
    for (const QByteArray &f : sent)
        QVERIFY(m_host.write(f));
    // A line has to be in the file by the time its frame is counted, as the log is read right
    // after this without another wait.
    QVERIFY(m_sim->waitForFrames(sent.size(), 2000));
    const QList<ArmSim::ReceivedFrame> received = m_sim->frames();

    QFile log(logPath());
    QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), sent.size());

    // A line is the time in microseconds, the bytes in hex and, after " # ", the reason for a
    // refusal. Of the frames sent here just the last, with index 2, is refused.
    const QRegularExpression shape(QStringLiteral("^(\\d+) ([0-9A-F]{2}(?: [0-9A-F]{2})*)(?: # (.+))?$"));
    qint64 previous = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = shape.match(lines.at(i));
        QVERIFY2(m.hasMatch(), qPrintable(lines.at(i)));
        const qint64 usec = m.captured(1).toLongLong();
        QVERIFY(usec >= previous);
        previous = usec;
        QCOMPARE(usec, received.at(i).usec);
        QCOMPARE(QByteArray::fromHex(m.captured(2).toLatin1()), sent.at(i));
        QCOMPARE(m.captured(3).isEmpty(), i != 2);
    }
}

QString TestArmSim::startProgram(QProcess &program, const QStringList &args)
{
    program.start(QStringLiteral(ARMSIM_PROGRAM), args);
    if (!program.waitForStarted())
        return {};
    QElapsedTimer t;
    t.start();
    // Stops early when the program ends, so a refused start does not cost the full five seconds.
    // The line printed is the device and then the link; with no line the result is empty, which
    // callers check.
    while (!program.canReadLine() && t.elapsed() < 5000 && program.state() == QProcess::Running)
        program.waitForReadyRead(100);
    return QString::fromLocal8Bit(program.readLine()).trimmed().section(QLatin1Char(' '), 0, 0);
}

// A failed check returns from this helper but not from the test that called it, so callers use it
// as their last step.
void TestArmSim::servesThenCleansUp(QProcess &program, const QString &link, const QString &device)
{
    QCOMPARE(QFile::symLinkTarget(link), device);
    PtyClient host;
    QVERIFY(host.open(link));
    QCOMPARE(host.exchange(kReadVersion, 6).size(), 6);
    host.close();
    program.terminate();
    QVERIFY(program.waitForFinished(5000));
    QVERIFY(!pathPresent(link));
}

void TestArmSim::programServesOnItsLinkAndCleansUp_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("signal");
    QTest::newRow("alone") << QStringList() << SIGTERM;
    // On the platform the tests run on (offscreen): the window's wiring, not its looks.
    QTest::newRow("with its window") << QStringList{QStringLiteral("--view")} << SIGTERM;
    // Its terminal closed under it.
    QTest::newRow("hung up") << QStringList() << SIGHUP;
    QTest::newRow("interrupted") << QStringList() << SIGINT;
}

void TestArmSim::programServesOnItsLinkAndCleansUp()
{
    QFETCH(QStringList, extra);
    QFETCH(int, signal);
    const QString link = m_dir->filePath(QStringLiteral("cli-arm"));
    QProcess program;
    program.start(QStringLiteral(ARMSIM_PROGRAM),
                  QStringList{QStringLiteral("--link"), link, QStringLiteral("--servo-type"), QStringLiteral("2")}
                      + extra);
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), 5000);
    const QStringList printed = QString::fromLocal8Bit(program.readLine()).trimmed().split(QLatin1Char(' '));
    QCOMPARE(printed.size(), 2);
    QVERIFY(printed.at(0).startsWith(QLatin1String("/dev/pts/")));
    QCOMPARE(printed.at(1), link);

    PtyClient host;
    QVERIFY(host.open(link));
    QCOMPARE(int(host.exchange(kReadVersion, 6).at(4)), 2);

    // Faults can be switched on its standard input.
    program.write("fault silent\n");
    QByteArray said;
    // The answer may come in pieces, so it is gathered until "ok" is in it. Asking for the version
    // sooner could still get a reply from before the switch.
    QTRY_VERIFY_WITH_TIMEOUT((said += program.readAllStandardError()).contains("ok"), 5000);
    QVERIFY(host.write(kReadVersion));
    QVERIFY(host.readUntilQuiet(200).isEmpty());

    // The host still has the port open when the signal arrives. The program has to catch it and
    // leave in order: a process that died of the signal would not report a normal exit.
    QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
    QVERIFY(program.waitForFinished(5000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(!pathPresent(link));
    QVERIFY(!pathPresent(printed.at(0)));
}

void TestArmSim::programRefusesBadOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("unknown fault") << QStringList{QStringLiteral("--fault"), QStringLiteral("sometimes")};
    QTest::newRow("servo type not a number") << QStringList{QStringLiteral("--servo-type"), QStringLiteral("bus")};
    QTest::newRow("negative late delay") << QStringList{QStringLiteral("--late-ms"), QStringLiteral("-5")};
}

void TestArmSim::programRefusesBadOptions()
{
    QFETCH(QStringList, args);
    QProcess program;
    program.start(QStringLiteral(ARMSIM_PROGRAM), args);
    QVERIFY(program.waitForFinished(5000));
    QCOMPARE(program.exitCode(), 2);
    // Standard output is where a caller looks for the device, so a refused start prints nothing
    // there.
    QVERIFY(program.readAllStandardOutput().isEmpty());
}

void TestArmSim::closedPortLeavesNothingForTheNextOpening_data()
{
    QTest::addColumn<QByteArray>("sent");
    // The reply is on its way when the port closes.
    QTest::newRow("reply due") << kReadAngles;
    // The frame's last four bytes never come; a new opening's question must not be taken
    // for them.
    QTest::newRow("frame cut short") << moveAll(0, kPwmHome).left(21);
    QTest::newRow("both") << kReadDeviations + moveAll(0, kPwmHome).left(5);
}

// A serial port that a host closes keeps nothing: neither the replies still to come nor
// the beginning of a frame reaches into the next opening.
void TestArmSim::closedPortLeavesNothingForTheNextOpening()
{
    QFETCH(QByteArray, sent);
    // The simulator has to have seen the host come before it can see it go. Reopening before the
    // second wait would hide the closing from it.
    QVERIFY(m_sim->waitForHost(true, 2000));
    QVERIFY(m_host.write(sent));
    m_host.close();
    QVERIFY(m_sim->waitForHost(false, 2000));

    QVERIFY(m_host.open(m_sim->portPath()));
    QCOMPARE(m_host.exchange(kReadVersion, 6).left(4), bytes({0x55, 0x55, 0x04, 0x01}));
    QVERIFY(m_host.readUntilQuiet(100).isEmpty());
    QCOMPARE(m_sim->frames().last().bytes, kReadVersion);
    // The unfinished move must not have moved the arm.
    QCOMPARE(m_sim->positions(), kPwmHome);
}

// A host opens the port, asks and closes it again at once, quite possibly before the board
// has seen it there: the board still takes the frame, as one on the wire would, and its
// reply goes nowhere.
void TestArmSim::hostThatComesAndGoesAtOnceLeavesNothing()
{
    m_host.close();
    // The opening made by init must be over first, so that the short visit below stands by itself.
    QVERIFY(m_sim->waitForHost(false, 2000));
    QVERIFY(m_host.open(m_sim->portPath()));
    QVERIFY(m_host.write(kReadAngles));
    m_host.close();
    QVERIFY(m_sim->waitForFrames(1, 2000));
    QVERIFY(m_sim->waitForHost(false, 2000));

    QVERIFY(m_host.open(m_sim->portPath()));
    // The fourth byte tells the replies apart: 0x01 is the version's, while a late angle reply
    // would carry 0x0D.
    QCOMPARE(m_host.exchange(kReadVersion, 6).left(4), bytes({0x55, 0x55, 0x04, 0x01}));
    QVERIFY(m_host.readUntilQuiet(100).isEmpty());
}

void TestArmSim::positionBeyondTheRangeIsHeldAtItsEndAndLogged()
{
    QVERIFY(m_host.write(move(5, 65535)));
    QVERIFY(m_sim->waitForFrames(1, 2000));
    QCOMPARE(angleAt(m_host.exchange(kReadAngles, 22), 5), 2500);

    QFile log(logPath());
    QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
    const QByteArray first = log.readLine().trimmed();
    // A position held at its end is noted after " ! ", as the frame was accepted; " # " marks
    // refused ones.
    QVERIFY2(first.endsWith(" ! ID5 asked 65535, took 2500 (range 500 to 2500)"), first.constData());
    QVERIFY(!first.contains(" # "));
}

// Bus servos fitted under an arm that stands in a PWM pose: the angles read back are the
// same pose in bus counts, within the bus ranges, and the version reply tells the new type.
void TestArmSim::servoTypeChangeKeepsThePoseOnTheLine()
{
    const ArmBoard::Positions pwm{1000, 900, 2100, 1700, 1255, 2400};
    QVERIFY(m_host.write(moveAll(0, pwm)));
    QVERIFY(m_sim->waitForFrames(1, 2000));
    m_sim->setServoType(2);

    // Each the same angle from the centre: 500 to 2500 us and 125 to 875 counts both span
    // half a turn.
    const ArmBoard::Positions bus{312, 275, 725, 575, 408, 838};
    QCOMPARE(m_host.exchange(kReadAngles, 22), angleReply(bus));
    QCOMPARE(int(m_host.exchange(kReadVersion, 6).at(4)), 2);
}

// A second simulator asked for the link of a running one says so and ends; the first keeps
// its name and goes on serving.
void TestArmSim::secondProgramOnALiveLinkIsRefused()
{
    const QString link = m_dir->filePath(QStringLiteral("shared-arm"));
    QProcess first;
    const QString device = startProgram(first, {QStringLiteral("--link"), link});
    QVERIFY(!device.isEmpty());

    QProcess second;
    second.start(QStringLiteral(ARMSIM_PROGRAM), {QStringLiteral("--link"), link});
    QVERIFY(second.waitForFinished(5000));
    QVERIFY(second.exitCode() != 0);
    QVERIFY(second.readAllStandardOutput().isEmpty());
    const QByteArray said = second.readAllStandardError();
    QVERIFY2(said.contains(QFile::encodeName(link)) && said.contains("in use"), said.constData());

    servesThenCleansUp(first, link, device);
}

// A simulator killed outright leaves its link behind; the next one takes it over.
void TestArmSim::linkLeftByAKilledProgramIsTakenOver()
{
    const QString link = m_dir->filePath(QStringLiteral("left-arm"));
    QProcess killed;
    QVERIFY(!startProgram(killed, {QStringLiteral("--link"), link}).isEmpty());
    // This kill cannot be caught, so the program has no chance to remove its link. The device
    // behind it is gone, and the link leads nowhere.
    killed.kill();
    QVERIFY(killed.waitForFinished(5000));
    QVERIFY(pathPresent(link));

    QProcess next;
    const QString device = startProgram(next, {QStringLiteral("--link"), link});
    QVERIFY2(!device.isEmpty(), next.readAllStandardError().constData());
    servesThenCleansUp(next, link, device);
}

// Two simulators keep starting on one link while the one serving it stops, round after
// round: whatever moment the stop meets their starts at, only one of them serves once it
// has gone, and the other is told the link is in use.
void TestArmSim::startsRacingAStopLeaveOneServing()
{
    ArmSim::Options options;
    options.linkPath = m_dir->filePath(QStringLiteral("raced-arm"));
    constexpr int kRounds = 300;
    // Tries a starter goes on making once one has started: enough for a second one to start
    // on a lock file made anew.
    constexpr int kTriesAfterAStart = 5;
    constexpr int kMostTries = 100000;
    // A starter keeps its simulator until the round ends. Letting go of it sooner would free the
    // link, and the other could then start rightfully and be counted as a second one.
    struct Starter {
        std::unique_ptr<ArmSim> sim;
        QStringList errors;
    };
    for (int round = 0; round < kRounds; ++round) {
        auto serving = std::make_unique<ArmSim>(options);
        QString error;
        QVERIFY2(serving->start(&error), qPrintable(error));
        std::atomic<int> started{0};
        const auto start = [&](Starter &starter) {
            int triesAfterAStart = 0;
            // The number of tries is limited so that a round in which neither can start ends as a
            // failed check instead of hanging.
            for (int tries = 0; tries < kMostTries && triesAfterAStart < kTriesAfterAStart; ++tries) {
                auto sim = std::make_unique<ArmSim>(options);
                QString why;
                if (sim->start(&why)) {
                    starter.sim = std::move(sim);
                    ++started;
                    return;
                }
                // Being told the link is in use is the expected answer while another serves. A
                // different reason is kept and fails the round.
                if (!why.contains(QLatin1String("in use by another simulated arm")))
                    starter.errors << why;
                if (started.load() > 0)
                    ++triesAfterAStart;
            }
        };
        Starter one;
        Starter two;
        std::thread first(start, std::ref(one));
        std::thread second(start, std::ref(two));
        // Stops the serving simulator while both threads are trying, which is the moment under
        // test.
        serving.reset();
        // Both threads are joined before the first check: a failing QVERIFY returns at once, and
        // destroying a thread not yet joined ends the whole process. Their results may also be
        // read without a lock from here on.
        first.join();
        second.join();
        QVERIFY2(one.errors.isEmpty() && two.errors.isEmpty(),
                 qPrintable((one.errors + two.errors).join(QLatin1String("; "))));
        QVERIFY2(started.load() == 1, qPrintable(QStringLiteral("round %1: %2 serve the link")
                                                     .arg(round)
                                                     .arg(started.load())));
    }
}

namespace {

// Gives the resident memory from the VmRSS line in kB, or -1 if the process or the line is not
// found. It reads until an empty result because files in /proc report no size to go by.
qint64 residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// `count` frames as a held jog and the sliders send them: jog steps and one-servo moves.
QByteArray manyFrames(int count)
{
    // The two jog steps cancel out and the servo swings between two positions, so the arm stays in
    // one place however often this is repeated. `count` should be a multiple of 4, as a remainder
    // is dropped.
    const QByteArray pattern = jog(0, 2, 0) + move(2, 1400) + jog(0, -2, 0) + move(2, 1600);
    QByteArray out;
    out.reserve(count / 4 * pattern.size());
    for (int i = 0; i < count / 4; ++i)
        out += pattern;
    return out;
}

} // namespace

// The program keeps no history of its own: a long session of frames costs it no memory
// to speak of (the frames are in its log, when asked for one).
void TestArmSim::programMemoryStaysFlatOverManyFrames()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer holds freed memory back in its quarantine: the resident size "
          "grows without any memory being kept");
#endif
    constexpr int kFrames = 200000;
    // Over 200000 frames this is about 42 bytes each, too little for a record of each frame to go
    // unnoticed.
    constexpr qint64 kAllowedKb = 8 * 1024;
    const QString link = m_dir->filePath(QStringLiteral("busy-arm"));
    QProcess program;
    QVERIFY(!startProgram(program, {QStringLiteral("--link"), link}).isEmpty());
    PtyClient host;
    QVERIFY(host.open(link));
    // Every frame before a question is taken before it is answered.
    const auto drive = [&](int count) {
        return host.writeAll(manyFrames(count)) && host.exchange(kReadVersion, 6).size() == 6;
    };
    // A first run lets buffers and caches reach their usual size, so that the growth measured
    // afterwards comes from the frames.
    QVERIFY(drive(20000));
    const qint64 before = residentKb(program.processId());
    QVERIFY(drive(kFrames));
    const qint64 after = residentKb(program.processId());
    QVERIFY(before > 0 && after > 0);
    QVERIFY2(after - before <= kAllowedKb, qPrintable(QStringLiteral("%1 kB more").arg(after - before)));
    host.close();
    program.terminate();
    QVERIFY(program.waitForFinished(5000));
}

// An application object without a display is enough: QProcess and the polling macros use its event
// loop, and the window tested with --view belongs to the other process.
QTEST_GUILESS_MAIN(TestArmSim)
#include "tst_armsim.moc"
