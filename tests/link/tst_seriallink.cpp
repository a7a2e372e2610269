// The serial link against the far end of a real pseudo-terminal.
#include "armframes.h"
#include "diag.h"
#include "protocol.h"
#include "seriallink.h"

#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <memory>
#include <thread>

namespace {

// The controller's side of a pseudo-terminal pair.
class FarEnd
{
public:
    FarEnd()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master);
        ::unlockpt(master);
        path = QString::fromLocal8Bit(::ptsname(master));
        termios tio{};
        const int slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
        ::tcgetattr(slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
        keepSlave = slave;
    }
    ~FarEnd()
    {
        ::close(keepSlave);
        ::close(master);
    }

    // Everything that arrives until `quietMs` pass without a byte.
    QByteArray readQuiet(int quietMs = 100)
    {
        QByteArray out;
        pollfd p{master, POLLIN, 0};
        while (::poll(&p, 1, quietMs) > 0) {
            char buf[4096];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, int(n));
        }
        return out;
    }
    void send(const QByteArray &bytes) { QCOMPARE(::write(master, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size())); }

    int master = -1;
    int keepSlave = -1;
    QString path;
};

// Reads the far end on a thread of its own while the link writes from others.
class Listener
{
public:
    explicit Listener(FarEnd &far)
        : m_thread([this, &far] {
              while (!m_stop.load())
                  m_received += far.readQuiet(20);
              m_received += far.readQuiet(200);
          })
    {
    }
    ~Listener() { stop(); }
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    // Everything that came, once the line has fallen quiet.
    QByteArray received()
    {
        stop();
        return m_received;
    }

private:
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    std::atomic<bool> m_stop{false};
    QByteArray m_received;
    std::thread m_thread; // last: starts once the rest is built
};

// Queues `frames` stores of the deviations, 16 bytes (about 17 ms of the line) each.
void fillLine(SerialLink &link, int frames)
{
    const proto::Params store = proto::deviationStore({1, -2, 3, -4, 5, -6});
    for (int i = 0; i < frames; ++i)
        link.writeComData(proto::CMD_DOWNLOAD_DEV, store);
}

} // namespace

class TestSerialLink : public QObject
{
    Q_OBJECT
private slots:
    void init() { diag::silence(); }
    void cleanup() { diag::setSink({}); }
    void opensAPseudoTerminalAndWritesWholeFrames();
    void portHeldByAnotherLinkIsInUse();
    void closedPortWritesNothing();
    void readCollectsUntilTheLineFallsQuiet();
    void discardDropsLeftovers();
    void readFailsWhenThePortClosesMeanwhile();
    void flushingAChattyLineKeepsThePort();
    void hungUpLineIsReportedLost();
    void framesFromThreeThreadsArriveWhole();
    void idleLineSendsEveryMove();
    void writtenWaitsForTheLineAtItsRate();
    void busyLineReplacesStaleMovesInPlace();
    void busyLineKeepsOnlyTheNewestJogStep();
    void dropTakesBackOnlyTheRunsWaitingMoves();
    void runRoomWaitsForTheRunsMoveAndEndsOnADrop();
};

void TestSerialLink::opensAPseudoTerminalAndWritesWholeFrames()
{
    FarEnd far;
    SerialLink link;
    PortOpenError error;
    QVERIFY2(link.open(far.path, &error), qPrintable(error.message));
    QVERIFY(link.isOpen());
    QStringList lines;
    diag::setSink([&](const QString &l) { lines << l; });
    link.writeComData(proto::CMD_RESET, {});
    link.writeComData(proto::CMD_MULT_SERVO_MOVE, proto::frameMove(65536, {1, 2, 3, 4, 5, 6}));
    link.waitForWritten();
    QCOMPARE(far.readQuiet(), QByteArray("\x55\x55\x02\x0c", 4));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("cmd:[85, 85, 2, 12]"));
    QVERIFY(lines[1].startsWith(QLatin1String("erro:")));
}

// A port that another program holds is refused as in use, not as a matter of rights: the
// device is there and the user may use it. Once the holder lets go, it opens.
void TestSerialLink::portHeldByAnotherLinkIsInUse()
{
    FarEnd far;
    auto holder = std::make_unique<SerialLink>();
    QVERIFY(holder->open(far.path, nullptr));
    SerialLink link;
    PortOpenError error;
    QVERIFY(!link.open(far.path, &error));
    QCOMPARE(int(error.kind), int(PortOpenError::Kind::InUse));
    QVERIFY(!error.message.isEmpty());
    QVERIFY(!link.isOpen());

    holder.reset();
    QVERIFY2(link.open(far.path, &error), qPrintable(error.message));
}

void TestSerialLink::closedPortWritesNothing()
{
    FarEnd far;
    SerialLink link;
    QStringList lines;
    diag::setSink([&](const QString &l) { lines << l; });
    link.writeComData(proto::CMD_RESET, {});
    QVERIFY(lines.isEmpty());
    QVERIFY(link.open(far.path, nullptr));
    link.close();
    QVERIFY(!link.isOpen());
    link.writeComData(proto::CMD_RESET, {});
    QVERIFY(lines.isEmpty());
    QVERIFY(far.readQuiet(50).isEmpty());
}

void TestSerialLink::readCollectsUntilTheLineFallsQuiet()
{
    FarEnd far;
    SerialLink link;
    QVERIFY(link.open(far.path, nullptr));
    // Bytes that trickle in, each well within the quiet time of the last, make one read.
    // The quiet time is far above the trickle's 20 ms gaps, so that a loaded machine
    // that wakes the sender late cannot split the read.
    std::thread controller([&] {
        for (int i = 0; i < 5; ++i) {
            far.send(QByteArray(1, char(i)));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const QByteArray got = link.readUntilQuiet(500);
    controller.join();
    QCOMPARE(got, QByteArray::fromHex("0001020304"));
    // Nothing arrives: the read gives up after the quiet time.
    QVERIFY(link.readUntilQuiet(50).isEmpty());
}

void TestSerialLink::discardDropsLeftovers()
{
    FarEnd far;
    SerialLink link;
    QVERIFY(link.open(far.path, nullptr));
    // Leftovers of an earlier exchange: some already taken in by the link, the rest
    // still in the driver when the discard comes.
    far.send(QByteArray("stale"));
    QTRY_COMPARE(link.bufferedInput(), 5);
    far.send(QByteArray("more stale"));
    link.discardInput();
    QCOMPARE(link.bufferedInput(), 0);
    far.send(QByteArray("\x55\x55\x02\x08", 4));
    QCOMPARE(link.readUntilQuiet(), QByteArray("\x55\x55\x02\x08", 4));
}

void TestSerialLink::readFailsWhenThePortClosesMeanwhile()
{
    FarEnd far;
    SerialLink link;
    QVERIFY(link.open(far.path, nullptr));
    // The reader has taken part of a reply and waits for the rest when the port goes.
    far.send(QByteArray("partial"));
    QTRY_COMPARE(link.bufferedInput(), 7);
    std::atomic<bool> done{false};
    QByteArray got = "unset";
    std::thread worker([&] {
        got = link.readUntilQuiet(60000);
        done = true;
    });
    QTRY_COMPARE(link.bufferedInput(), 0);
    QVERIFY(!done.load());
    link.close();
    QTRY_VERIFY(done.load());
    worker.join();
    QVERIFY(got.isEmpty());
}

// A controller that talks without pause while the worker flushes the input before each
// question: the empty reads the flushes cause are not a lost port, and bytes keep coming.
void TestSerialLink::flushingAChattyLineKeepsThePort()
{
    FarEnd far;
    SerialLink link;
    std::atomic<int> lost{0};
    link.setLossHandler([&](const QString &) { ++lost; });
    QVERIFY(link.open(far.path, nullptr));

    std::atomic<bool> stop{false};
    std::thread chatter([&] {
        ::fcntl(far.master, F_SETFL, ::fcntl(far.master, F_GETFL) | O_NONBLOCK);
        const QByteArray noise(256, '\x33');
        pollfd p{far.master, POLLOUT, 0};
        while (!stop.load()) {
            if (::poll(&p, 1, 10) > 0)
                [[maybe_unused]] const ssize_t n =
                    ::write(far.master, noise.constData(), size_t(noise.size()));
        }
    });
    // The worker's way of asking: everything out, leftovers dropped, the question, the answer.
    for (int i = 0; i < 400 && link.isOpen(); ++i) {
        link.waitForWritten();
        link.discardInput();
        link.writeComData(proto::CMD_READ_DEV, {});
        link.readUntilQuiet(5);
    }
    const bool open = link.isOpen();
    const QByteArray afterwards = link.readUntilQuiet(2000);
    stop = true;
    chatter.join();

    QVERIFY(open);
    QCOMPARE(lost.load(), 0);
    QVERIFY(!afterwards.isEmpty());
}

// The far end goes away (a pulled cable hangs the line up the same way): the link closes
// the port and reports the loss of that device, once.
void TestSerialLink::hungUpLineIsReportedLost()
{
    FarEnd far;
    SerialLink link;
    std::mutex mutex;
    QStringList lost;
    link.setLossHandler([&](const QString &device) {
        std::lock_guard<std::mutex> lock(mutex);
        lost << device;
    });
    QVERIFY(link.open(far.path, nullptr));
    ::close(far.master);
    far.master = -1;

    const auto losses = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return lost;
    };
    QTRY_COMPARE(losses(), QStringList{far.path});
    QVERIFY(!link.isOpen());
    QVERIFY(link.readUntilQuiet(50).isEmpty());
}

// The GUI thread, the worker and the tick write at once; the far end must see only whole
// frames, each one that some writer built.
void TestSerialLink::framesFromThreeThreadsArriveWhole()
{
    FarEnd far;
    SerialLink link;
    QVERIFY(link.open(far.path, nullptr));
    Listener listener(far);
    const proto::Params kinds[3] = {proto::oneServoMove(3, 1500), proto::jogStep(-10, 0, 8),
                                    proto::frameMove(1000, {500, 600, 700, 800, 900, 1000})};
    const int commands[3] = {proto::CMD_MULT_SERVO_MOVE, proto::CMD_XYZ_CONTROL,
                             proto::CMD_MULT_SERVO_MOVE};
    QSet<QByteArray> built;
    for (int k = 0; k < 3; ++k)
        built << proto::buildFrame(commands[k], kinds[k]).bytes;
    std::vector<std::thread> writers;
    for (int k = 0; k < 3; ++k)
        writers.emplace_back([&, k] {
            for (int i = 0; i < 60; ++i)
                link.writeComData(commands[k], kinds[k]);
        });
    for (auto &w : writers)
        w.join();
    link.waitForWritten();
    const QByteArray received = listener.received();
    const QList<QByteArray> frames = proto::getCmdList(received);
    int total = 0;
    for (const QByteArray &f : frames) {
        QVERIFY2(built.contains(f), qPrintable(f.toHex(' ')));
        total += f.size();
    }
    QCOMPARE(total, received.size());
    QVERIFY(frames.size() > 0);
}

// A number-box change sends two identical moves back to back; on an idle line both go out.
void TestSerialLink::idleLineSendsEveryMove()
{
    FarEnd far;
    SerialLink link;
    QVERIFY(link.open(far.path, nullptr));
    link.writeComData(proto::CMD_MULT_SERVO_MOVE, proto::oneServoMove(4, 900));
    link.writeComData(proto::CMD_MULT_SERVO_MOVE, proto::oneServoMove(4, 900));
    link.waitForWritten();
    const QByteArray move = proto::buildFrame(proto::CMD_MULT_SERVO_MOVE, proto::oneServoMove(4, 900)).bytes;
    QCOMPARE(far.readQuiet(), move + move);
}

// Where the driver does not count what it still holds (the portable link), "everything
// sent" is timed by the line: at 960 bytes a second, 96 bytes are on the wire for 100 ms.
void TestSerialLink::writtenWaitsForTheLineAtItsRate()
{
    FarEnd far;
    SerialLink link;
    QVERIFY(link.open(far.path, nullptr));
    if (link.countsDriverQueue())
        QSKIP("the driver counts what it still holds");
    QElapsedTimer clock;
    clock.start();
    fillLine(link, 6);
    link.waitForWritten();
    const qint64 waited = clock.elapsed();
    QCOMPARE(far.readQuiet().size(), 6 * 16);
    QVERIFY2(waited >= 6 * 16 * 1000 / SerialLink::kLineBytesPerSecond,
             qPrintable(QStringLiteral("returned after %1 ms").arg(waited)));
}

// A drag outruns the 9600-baud line: moves of the same servo that still wait are replaced
// by the newest, a move never overtakes a frame of another kind, and the last position
// always arrives.
void TestSerialLink::busyLineReplacesStaleMovesInPlace()
{
    FarEnd far;
    SerialLink link;
    QVERIFY(link.open(far.path, nullptr));
    Listener listener(far);
    const int jogAfter = 150;
    for (int position = 1000; position < 1300; ++position) {
        link.writeComData(proto::CMD_MULT_SERVO_MOVE, proto::oneServoMove(2, position));
        if (position == 1000 + jogAfter)
            link.writeComData(proto::CMD_XYZ_CONTROL, proto::jogStep(0, 8, 0));
    }
    link.waitForWritten();

    const QList<QByteArray> frames = proto::getCmdList(listener.received());
    QList<int> positions;
    int jogAt = -1;
    for (const QByteArray &f : frames) {
        if (quint8(f[3]) == proto::CMD_XYZ_CONTROL) {
            QCOMPARE(jogAt, -1);
            jogAt = positions.size();
            continue;
        }
        QCOMPARE(f.size(), 10);
        QCOMPARE(int(quint8(f[7])), 2);
        positions << armframes::u16At(f, 8);
    }
    QVERIFY(jogAt > 0);
    // The move written just before the jog went out just before it.
    QCOMPARE(positions.at(jogAt - 1), 1000 + jogAfter);
    QCOMPARE(positions.last(), 1299);
    for (int i = 1; i < positions.size(); ++i)
        QVERIFY(positions[i] > positions[i - 1]);
    QVERIFY2(positions.size() < 100, "stale moves were not replaced");
}

// Jog steps written faster than a busy line takes them: only the newest waits, behind
// whatever was written before it, so the arm never works through a queue of old steps.
void TestSerialLink::busyLineKeepsOnlyTheNewestJogStep()
{
    FarEnd far;
    SerialLink link;
    QVERIFY(link.open(far.path, nullptr));
    Listener listener(far);
    // About a second of the 9600-baud line ahead of the jog.
    fillLine(link, 60);
    for (int step = 10; step >= 6; --step)
        link.writeComData(proto::CMD_XYZ_CONTROL, proto::jogStep(0, step, 0));
    link.writeComData(proto::CMD_RESET, {});
    for (int step = 5; step >= 1; --step)
        link.writeComData(proto::CMD_XYZ_CONTROL, proto::jogStep(-step, 0, 0));
    link.waitForWritten();

    QList<QByteArray> tail = proto::getCmdList(listener.received());
    QCOMPARE(tail.size(), 60 + 2);
    tail = tail.mid(60);
    // The steps before the reset were all replaced by later ones; the last step follows
    // the reset, never overtaking it.
    QCOMPARE(int(quint8(tail[0][3])), int(proto::CMD_RESET));
    QCOMPARE(tail[1], proto::buildFrame(proto::CMD_XYZ_CONTROL, proto::jogStep(-1, 0, 0)).bytes);
}

// A stop on a busy line: the run's moves still waiting are taken back, a frame of another
// kind queued among them still goes out in its place, and the stop follows at once.
void TestSerialLink::dropTakesBackOnlyTheRunsWaitingMoves()
{
    FarEnd far;
    SerialLink link;
    QVERIFY(link.open(far.path, nullptr));
    Listener listener(far);
    // About 1.7 s of the 9600-baud line ahead of everything below.
    fillLine(link, 100);
    const proto::Params move = proto::frameMove(20, {{1500, 1500, 1500, 1500, 1500, 1500}});
    link.writeRunData(proto::CMD_MULT_SERVO_MOVE, move);
    link.writeComData(proto::CMD_XYZ_CONTROL, proto::jogStep(0, 8, 0));
    link.writeRunData(proto::CMD_MULT_SERVO_MOVE, move);
    link.dropRunMoves();
    link.writeComData(proto::CMD_FULL_ACTION_STOP, {});
    link.waitForWritten();

    QList<int> commands;
    for (const QByteArray &f : proto::getCmdList(listener.received()))
        commands << quint8(f[3]);
    QCOMPARE(commands.count(proto::CMD_DOWNLOAD_DEV), 100);
    QCOMPARE(commands.mid(100), (QList<int>{proto::CMD_XYZ_CONTROL, proto::CMD_FULL_ACTION_STOP}));
}

// The run queues no move while its last one still waits for the line: the wait lasts until
// the line has taken that move, and a stop (the drop) or a close ends it early.
void TestSerialLink::runRoomWaitsForTheRunsMoveAndEndsOnADrop()
{
    FarEnd far;
    SerialLink link;
    QVERIFY(link.open(far.path, nullptr));
    Listener listener(far);
    const proto::Params move = proto::frameMove(20, {{1500, 1500, 1500, 1500, 1500, 1500}});
    const int moveBytes = proto::kFrameOverhead + int(move.size());
    // Nothing of the run waits: no wait.
    QVERIFY(!link.waitForRunRoom(moveBytes));

    fillLine(link, 100);
    link.writeRunData(proto::CMD_MULT_SERVO_MOVE, move);
    std::atomic<bool> returned{false};
    std::thread run([&] {
        link.waitForRunRoom(moveBytes);
        returned = true;
    });
    // The line needs well over a second for what is ahead of the move.
    QTest::qWait(200);
    QVERIFY(!returned.load());
    link.dropRunMoves();
    run.join();

    // Once the line has taken the run's move, there is room again.
    link.writeRunData(proto::CMD_MULT_SERVO_MOVE, move);
    link.waitForWritten();
    QVERIFY(!link.waitForRunRoom(moveBytes));
    link.close();
    QCOMPARE(proto::getCmdList(listener.received()).size(), 101);
}

QTEST_GUILESS_MAIN(TestSerialLink)
#include "tst_seriallink.moc"
