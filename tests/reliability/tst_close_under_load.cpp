// Closing the window (answering Yes) whatever the worker is doing and whatever the line
// does: the event loop returns its code and the window, its worker, its tick and its link
// are gone without waiting for the rest of the task. How long closing takes on a quiet
// machine is bench_close's figure (scripts/bench).
#include "probes.h"

#include <QApplication>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <functional>

#include <sys/resource.h>

using simrig::kSlowdown;

namespace {

enum Load { ReadAngles, ReadDeviations, Erase, Download, OnlineRun, Detection };
enum Line { Silent, Slow, Flooding, Vanished };

// Closing must not wait for the rest of the task. The shortest rest that a row cuts short
// is about 1.9 s (a silent board's detection tries for 2 s, a slow line's backlog takes
// 2 s to go out); a download, a flood and an online-run frame last longer. A closing that
// waited for that rest can only take longer still, however busy the machine. One that
// does not wait took at most 889 ms in 300 closings beside stress-ng --cpu 2 and other
// builds, the slow ones waiting for the machine (a processor, the system's release of
// the port), never for the task. (Where a task ends by itself within about 100 ms, as a
// read on a silent line does, only a hang fails.)
constexpr int kMaxCloseMs = 1500;
// The backlog of a slow line: about two seconds of whole-frame moves at 9600 baud.
constexpr int kBacklogFrames = 80;

struct Closed {
    bool accepted = false;
    int code = -1;
    qint64 elapsedMs = -1;
};

// Answers Yes to the close question and runs the application's own loop until it ends, as
// the program's main() does; the window is destroyed within the time measured.
// `afterClose` runs at once after the window has accepted, before the loop handles the
// quit that the closing asked for: what a task's report does when it arrives just then.
Closed closeWithYes(simrig::SimRig &r, const std::function<void()> &afterClose = {})
{
    r.answers << QStringLiteral("yes");
    Closed closed;
    QElapsedTimer clock;
    QTimer::singleShot(0, r.window.get(), [&] {
        clock.start();
        closed.accepted = r.window->close();
        if (afterClose)
            afterClose();
    });
    // A program that does not end by itself ends the loop with a code of its own.
    QTimer hang;
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    hang.start(5000 * kSlowdown);
    closed.code = QApplication::exec();
    hang.stop();
    r.window.reset();
    closed.elapsedMs = clock.elapsed();
    return closed;
}

} // namespace

class TestCloseUnderLoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void closingEndsAtOnce_data();
    void closingEndsAtOnce();
    void aVisibleNoticeDoesNotKeepTheProgramAlive();
    void aReportAfterYesShowsNothing_data();
    void aReportAfterYesShowsNothing();
};

void TestCloseUnderLoad::initTestCase()
{
    simrig::loadOnce();
    // Closing ends the worker, the tick and the link's thread, and each must be given a
    // processor before it can end: beside a busy machine's other work the link's thread
    // was seen to wait 477 ms for one. Above that work in priority the window's threads
    // are served sooner, though not always at once (the machine's other sessions and the
    // system's own work still share the processors). Threads made from here on (every
    // window's) share the priority.
    if (::setpriority(PRIO_PROCESS, 0, -10) != 0)
        qInfo("closing is timed at the machine's own priority: %s", strerror(errno));
}

void TestCloseUnderLoad::closingEndsAtOnce_data()
{
    QTest::addColumn<int>("load");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("command"); // the request the task sends

    // A download of 200 frames lasts about 30 s; each online-run frame waits 5 s; a
    // board that does not answer keeps the detection trying for 2 s. A flooding line
    // keeps a read going for 4 KiB (over 4 s); a slow line keeps a read waiting for the
    // frames ahead of its request to go out (about 2 s).
    const struct {
        Load load;
        const char *name;
        int command;
    } loads[] = {
        {ReadAngles, "read angles", proto::CMD_READ_ANGLE},
        {ReadDeviations, "read deviations", proto::CMD_READ_DEV},
        {Erase, "erase", proto::CMD_FULL_ACTION_ERASE},
        {Download, "download", proto::CMD_ACTION_DOWNLOAD},
        {OnlineRun, "online run", proto::CMD_MULT_SERVO_MOVE},
        {Detection, "detection", proto::CMD_READ_VER},
    };
    const struct {
        Line line;
        const char *name;
    } lines[] = {{Silent, "silent"}, {Slow, "slow"}, {Flooding, "flooding"}, {Vanished, "vanished"}};
    for (const auto &load : loads)
        for (const auto &line : lines)
            QTest::addRow("%s, %s line", load.name, line.name)
                << int(load.load) << int(line.line) << load.command;
}

void TestCloseUnderLoad::closingEndsAtOnce()
{
    QFETCH(int, load);
    QFETCH(int, line);
    QFETCH(int, command);

    simrig::SimRig r;
    // The ports offered are the simulated arm's alone. The system's listing, which the
    // tick makes for its presence check, cannot be cut short, so a closing waits for one
    // under way; on a loaded machine a listing took up to several hundred ms, a cost of the
    // system that bench_close reports apart from the task's.
    const QString arm = r.linkPath;
    r.offerPorts([arm] { return QFileInfo::exists(arm) ? QStringList{arm} : QStringList(); });
    MainWindow &w = r.w();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    const ArmFault fault = line == Flooding ? ArmFault::Flood
                           : line == Slow   ? ArmFault::Late
                                            : ArmFault::Silent;
    r.sim->setLateDelayMs(1000);
    // The log is cleared before the task can send, so its request is there to be seen: a
    // detection is under way as soon as the port is chosen, and on a flooding line its
    // first try may already read a version.
    if (load == Detection) {
        r.sim->setFault(fault);
        r.sim->clearFrames();
        QVERIFY(r.choosePort());
    } else {
        QVERIFY(r.connect());
        r.sim->setFault(fault);
        r.sim->clearFrames();
    }
    if (line == Slow) {
        const proto::Params move = proto::frameMove(1000, {1500, 1500, 1500, 1500, 1500, 1500});
        for (int i = 0; i < kBacklogFrames; ++i)
            w.link().writeComData(proto::CMD_MULT_SERVO_MOVE, move);
    }
    switch (Load(load)) {
    case ReadAngles:
        w.readAngle();
        break;
    case ReadDeviations:
        w.readDeviation();
        break;
    case Erase:
        w.eraseAll();
        break;
    case Download:
        r.addFrames(200, 100);
        w.downloadClick();
        break;
    case OnlineRun:
        r.addFrames(5, 5000);
        w.runOnlineClick();
        break;
    case Detection:
        break;
    }
    if (line == Slow) {
        // The task is under way, its request waiting behind the backlog.
        QTRY_VERIFY_WITH_TIMEOUT(r.framesWithCommand(proto::CMD_MULT_SERVO_MOVE) >= 1
                                     && w.pendingTasks() == 0,
                                 5000 * kSlowdown);
    } else {
        // The task is under way: its request has reached the board.
        QTRY_VERIFY_WITH_TIMEOUT(r.framesWithCommand(command) >= 1, 5000 * kSlowdown);
    }
    if (line == Vanished)
        r.sim->vanish();

    const Closed closed = closeWithYes(r);
    QVERIFY(closed.accepted);
    QCOMPARE(closed.code, 0);
    QCOMPARE(r.requests.size(), 1);
    QCOMPARE(r.requests[0].kind, dialogs::Kind::Question);
    QCOMPARE(r.requests[0].text, _translate("en", "quit_confirm"));
    qInfo("closed and destroyed in %lld ms", closed.elapsedMs);
    QVERIFY2(closed.elapsedMs < kMaxCloseMs * kSlowdown,
             qPrintable(QStringLiteral("closing took %1 ms").arg(closed.elapsedMs)));

    // Nothing of the window writes after it is gone. Of a backlog, the link had handed the
    // line only the frame going out and the next, which a line sends out regardless.
    if (line != Vanished) {
        const int frames = r.sim->frames().size();
        QTest::qWait(150);
        QVERIFY(r.sim->frames().size() - frames <= (line == Slow ? 2 : 0));
    }
}

// The notice is a window of its own; one still showing must not keep the program alive
// once the main window has closed.
void TestCloseUnderLoad::aVisibleNoticeDoesNotKeepTheProgramAlive()
{
    simrig::SimRig r;
    MainWindow &w = r.w();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.readAngle(); // not connected: the notice asks to connect first
    QVERIFY(w.toast()->isVisible());

    const Closed closed = closeWithYes(r);
    QVERIFY(closed.accepted);
    QCOMPARE(closed.code, 0);
    QVERIFY2(closed.elapsedMs < kMaxCloseMs * kSlowdown,
             qPrintable(QStringLiteral("closing took %1 ms").arg(closed.elapsedMs)));
}

// A task cut short by the closing may still have its outcome on the way. Shown then, a
// notice would stand alone on the desktop, and showing any window cancels the quit that the
// closing window asked for: the program would live on with no window.
void TestCloseUnderLoad::aReportAfterYesShowsNothing_data()
{
    QTest::addColumn<int>("report");
    QTest::newRow("download failed") << 0;
    QTest::newRow("download stored") << 1;
    QTest::newRow("erase outcome") << 2;
    QTest::newRow("online run over") << 3;
}

void TestCloseUnderLoad::aReportAfterYesShowsNothing()
{
    QFETCH(int, report);

    simrig::SimRig r;
    MainWindow &w = r.w();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    bool toastShown = false;
    const Closed closed = closeWithYes(r, [&] {
        switch (report) {
        case 0:
            emit w.downloadStatusSignal(false);
            break;
        case 1:
            emit w.downloadStatusSignal(true);
            break;
        case 2:
            emit w.tooltipShowSignal(QStringLiteral("error"), QStringLiteral("erase failed"));
            break;
        case 3:
            emit w.runonlineOverSignal();
            break;
        }
        toastShown = w.toast()->isVisible();
    });
    QVERIFY(closed.accepted);
    QCOMPARE(closed.code, 0);
    QVERIFY(!toastShown);
    // The close question and nothing after it.
    QCOMPARE(r.requests.size(), 1);
}

QTEST_MAIN(TestCloseUnderLoad)
#include "tst_close_under_load.moc"
