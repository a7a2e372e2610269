// Every exchange with the controller against every way a controller can fail, end to end:
// the window on its real serial link, the simulated board on a pseudo-terminal. Each case
// checks the notice the user gets, the port state, that the worker serves the next task,
// and that the window's event loop kept running meanwhile.
#include "probes.h"

#include <QLabel>
#include <QPixmap>
#include <QSlider>
#include <QTableWidget>

#include <functional>
#include <optional>

using simrig::kSlowdown;

namespace {

enum Exchange { Detection, ReadAngles, ReadDeviations, StoreDeviations, Download, Erase, OnlineRun };
enum Fault { Silent, GarbageBefore, GarbageInstead, Short, Late, Vanish };

// Later than any reply window of the exchanges (the longest, storing deviations, listens
// from 500 to 550 ms after its request), so a late reply always misses its read.
constexpr int kLateMs = 700;
constexpr int kSimServoType = 2;
constexpr int kGroupFrames = 6;

const char *const kExchangeNames[] = {"detection",         "read angles", "read deviations",
                                      "store deviations", "download",    "erase",
                                      "online run"};
const char *const kFaultNames[] = {"silent",      "garbage before", "garbage instead",
                                   "short reply", "late reply",     "device vanishes"};

ArmFault simFault(int fault)
{
    switch (fault) {
    case Silent: return ArmFault::Silent;
    case GarbageBefore: return ArmFault::GarbageBefore;
    case GarbageInstead: return ArmFault::GarbageInstead;
    case Short: return ArmFault::Short;
    case Late: return ArmFault::Late;
    default: return ArmFault::None;
    }
}

// The command of the request that each exchange sends and waits on.
int requestCommand(int exchange)
{
    switch (exchange) {
    case Detection: return proto::CMD_READ_VER;
    case ReadAngles: return proto::CMD_READ_ANGLE;
    case ReadDeviations: return proto::CMD_READ_DEV;
    case StoreDeviations: return proto::CMD_DOWNLOAD_DEV;
    case Download: return proto::CMD_ACTION_DOWNLOAD;
    case Erase: return proto::CMD_FULL_ACTION_ERASE;
    default: return proto::CMD_MULT_SERVO_MOVE;
    }
}

void start(MainWindow &w, int exchange, simrig::SimRig &r)
{
    switch (exchange) {
    case Detection: QVERIFY(r.choosePort()); break;
    case ReadAngles: w.readAngle(); break;
    case ReadDeviations: w.readDeviation(); break;
    case StoreDeviations: w.downloadDeviation(); break;
    case Download: w.downloadClick(); break;
    case Erase: w.eraseAll(); break;
    case OnlineRun: w.runOnlineClick(); break;
    }
}

// Queues a read of the deviations and waits for its report; true when it reported.
bool deviationsReadReports(MainWindow &w, simrig::Recorder<bool> &reads)
{
    const int before = reads.size();
    w.readDeviation();
    return QTest::qWaitFor([&] { return reads.size() > before; }, 3000 * kSlowdown);
}

// Exchanges made, at most, while what the board says comes after each has ended: a
// detection under late replies leaves the board owing a few answers.
constexpr int kReadAttempts = 10;

// Makes an exchange until it succeeds, again while it failed only for want of an answer
// that came after it had ended; empty when it succeeded, else why not.
// The simulated board is a thread of this process, and a loaded machine can keep it from
// the processor for longer than a controller takes to answer, as no real board, with a
// processor of its own, is ever kept. The window rightly gives up on an answer that late:
// the answer then comes after the exchange has ended and waits in the link unread, and the
// exchange is made again. One that failed with nothing coming after it had its answer, or
// never got one: it fails.
// `run` makes the exchange (attempt 1, 2, ...) and gives its verdict, none when it did not
// report; `what` names it in the messages.
QString notDoneDespiteLateAnswers(MainWindow &w, const char *what,
                                  const std::function<std::optional<bool>(int attempt)> &run)
{
    const auto *link = dynamic_cast<const SerialLink *>(&w.link());
    if (!link)
        return QStringLiteral("the window does not drive a serial link");
    for (int attempt = 1; attempt <= kReadAttempts; ++attempt) {
        const std::optional<bool> done = run(attempt);
        if (!done)
            return QStringLiteral("%1 %2 did not report").arg(QLatin1String(what)).arg(attempt);
        if (*done)
            return {};
        if (!QTest::qWaitFor([&] { return link->bufferedInput() > 0; }, 3000 * kSlowdown))
            return QStringLiteral("%1 %2 failed, and nothing came after it").arg(QLatin1String(what)).arg(attempt);
        // An exchange ends on a quiet line or once it has taken as many bytes as a read
        // takes. A late answer is a frame or two: as many bytes waiting means it ended on
        // bytes that were there before its request.
        const int unread = link->bufferedInput();
        if (unread >= SerialLink::kMaxReadBytes)
            return QStringLiteral("%1 %2 failed with %3 bytes left unread").arg(QLatin1String(what)).arg(attempt).arg(unread);
        qInfo("%s %d made again: %d bytes came after it had ended", what, attempt, unread);
    }
    return QStringLiteral("each of %1 tries ended before the board's answer came").arg(kReadAttempts);
}

// Queues a read of the deviations until it reads them (see notDoneDespiteLateAnswers).
QString deviationsNotRead(MainWindow &w, simrig::Recorder<bool> &reads)
{
    return notDoneDespiteLateAnswers(w, "read", [&](int) -> std::optional<bool> {
        if (!deviationsReadReports(w, reads))
            return std::nullopt;
        return reads.last();
    });
}

// Waits for the verdict of the download started last, and downloads again from the first
// frame while the board's acknowledgement came too late (see notDoneDespiteLateAnswers).
QString groupNotStored(simrig::SimRig &r, simrig::Recorder<bool> &verdicts)
{
    return notDoneDespiteLateAnswers(r.w(), "download", [&](int attempt) -> std::optional<bool> {
        if (attempt > 1) {
            r.sim->clearFrames();
            r.w().downloadClick();
        }
        if (!QTest::qWaitFor([&] { return verdicts.size() >= attempt; }, 6000 * kSlowdown))
            return std::nullopt;
        return verdicts.last();
    });
}

// Drops what the link holds until no byte has come for kQuietMs.
bool lineFallsQuiet(SerialLink &link)
{
    constexpr int kQuietMs = 200;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000 * kSlowdown) {
        link.discardInput();
        if (!QTest::qWaitFor([&] { return link.bufferedInput() > 0; }, kQuietMs))
            return true;
    }
    return false;
}

} // namespace

class TestFaultMatrix : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { simrig::loadOnce(); }
    void exchangeUnderFault_data();
    void exchangeUnderFault();
    void floodingControllerCannotGrowMemory();
};

// outcome: "toast:<key>", "box:<title key>:<text key>", "positions" (a read-back frame is
// added), "nothing" (no notice, no frame), "detected" (the board's own servo type).
// requests: how many of the exchange's requests reach the board; -1 when it depends.
void TestFaultMatrix::exchangeUnderFault_data()
{
    QTest::addColumn<int>("exchange");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<int>("requests");

    struct Row {
        int exchange;
        int fault;
        const char *outcome;
        bool portOpen;
        int requests;
    };
    const Row rows[] = {
        // Twenty tries; a reply is read from its frame, whatever noise comes with it.
        {Detection, Silent, "box:tip:app_mode_tip", false, 20},
        {Detection, GarbageBefore, "detected", true, 1},
        {Detection, GarbageInstead, "box:tip:app_mode_tip", false, 20},
        {Detection, Short, "box:tip:app_mode_tip", false, 20},
        {Detection, Late, "detected", true, -1},
        {Detection, Vanish, "box:tip:app_mode_tip", false, -1},
        // Read angles ends without a word when no reply frame arrives.
        {ReadAngles, Silent, "nothing", true, 1},
        {ReadAngles, GarbageBefore, "positions", true, 1},
        {ReadAngles, GarbageInstead, "nothing", true, 1},
        {ReadAngles, Short, "nothing", true, 1},
        {ReadAngles, Late, "nothing", true, 1},
        {ReadAngles, Vanish, "nothing", false, 1},
        {ReadDeviations, Silent, "toast:read_offset_error", true, 1},
        {ReadDeviations, GarbageBefore, "toast:read_offset_ok", true, 1},
        {ReadDeviations, GarbageInstead, "toast:read_offset_error", true, 1},
        {ReadDeviations, Short, "toast:read_offset_error", true, 1},
        {ReadDeviations, Late, "toast:read_offset_error", true, 1},
        {ReadDeviations, Vanish, "toast:read_offset_error", false, 1},
        // Any byte acknowledges a store.
        {StoreDeviations, Silent, "toast:download_offset_error", true, 1},
        {StoreDeviations, GarbageBefore, "toast:download_offset_ok", true, 1},
        {StoreDeviations, GarbageInstead, "toast:download_offset_ok", true, 1},
        {StoreDeviations, Short, "toast:download_offset_ok", true, 1},
        {StoreDeviations, Late, "toast:download_offset_error", true, 1},
        {StoreDeviations, Vanish, "toast:download_offset_error", false, 1},
        // Any byte acknowledges a frame; the first frame without one ends the download.
        {Download, Silent, "toast:download_fail", true, 1},
        {Download, GarbageBefore, "toast:download_success", true, kGroupFrames},
        {Download, GarbageInstead, "toast:download_success", true, kGroupFrames},
        {Download, Short, "toast:download_success", true, kGroupFrames},
        {Download, Late, "toast:download_fail", true, 1},
        {Download, Vanish, "toast:download_fail", false, -1},
        // Only a whole 4-byte erase frame among the bytes read acknowledges the erase.
        {Erase, Silent, "toast:delete_file_fail", true, 1},
        {Erase, GarbageBefore, "toast:delete_all_file_success", true, 1},
        {Erase, GarbageInstead, "toast:delete_file_fail", true, 1},
        {Erase, Short, "toast:delete_file_fail", true, 1},
        {Erase, Late, "toast:delete_file_fail", true, 1},
        {Erase, Vanish, "toast:delete_file_fail", false, 1},
        // The online run reads nothing back: only the loss of the port changes its end.
        {OnlineRun, Silent, "box:runonline_over:runonline_over", true, kGroupFrames},
        {OnlineRun, GarbageBefore, "box:runonline_over:runonline_over", true, kGroupFrames},
        {OnlineRun, GarbageInstead, "box:runonline_over:runonline_over", true, kGroupFrames},
        {OnlineRun, Short, "box:runonline_over:runonline_over", true, kGroupFrames},
        {OnlineRun, Late, "box:runonline_over:runonline_over", true, kGroupFrames},
        {OnlineRun, Vanish, "box:runonline_stop:disconnect_to_stop", false, -1},
    };
    for (const Row &row : rows) {
        QTest::addRow("%s, %s", kExchangeNames[row.exchange], kFaultNames[row.fault])
            << row.exchange << row.fault << QString::fromLatin1(row.outcome) << row.portOpen
            << row.requests;
    }
}

void TestFaultMatrix::exchangeUnderFault()
{
    QFETCH(int, exchange);
    QFETCH(int, fault);
    QFETCH(QString, outcome);
    QFETCH(bool, portOpen);
    QFETCH(int, requests);

    simrig::SimRig r(kSimServoType);
    MainWindow &w = r.w();
    if (exchange != Detection)
        QVERIFY(r.connect());
    if (exchange == Download || exchange == OnlineRun)
        r.addFrames(kGroupFrames, 150);
    r.sim->clearFrames();

    // A board that vanishes while an exchange waits for its reply: silent until then, so
    // the request is still unanswered. Downloads and runs lose it after a few frames.
    const bool vanish = fault == Vanish;
    if (vanish && exchange != Download && exchange != OnlineRun)
        r.sim->setFault(ArmFault::Silent);
    else
        r.sim->setFault(simFault(fault));
    r.sim->setLateDelayMs(kLateMs);

    simrig::Recorder<QList<int>> angles(&w, &MainWindow::read_change_signal, MainWindow::READ_ANGLE);
    simrig::Recorder<bool> reads(&w, &MainWindow::read_offset_signal);
    simrig::Recorder<bool> downloads(&w, &MainWindow::downloadStatusSignal);
    w.lineEdit_time->setText(QStringLiteral("500"));
    const int rowsBefore = w.tableWidget->rowCount();
    simrig::StallProbe probe;
    probe.start();

    start(w, exchange, r);
    if (QTest::currentTestFailed())
        return;
    const int command = requestCommand(exchange);
    if (vanish) {
        const int before = exchange == Detection || exchange == Download || exchange == OnlineRun ? 2 : 1;
        QTRY_VERIFY_WITH_TIMEOUT(r.framesWithCommand(command) >= before, 3000 * kSlowdown);
        r.sim->vanish();
        QVERIFY(r.sim->isVanished());
    }

    const int waitMs = 6000 * kSlowdown;
    const QStringList parts = outcome.split(QLatin1Char(':'));
    if (exchange == Download && parts[1] == QLatin1String("download_success")) {
        const QString why = groupNotStored(r, downloads);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QTRY_VERIFY_WITH_TIMEOUT(r.toastShows(parts[1]), waitMs);
    } else if (parts[0] == QLatin1String("toast")) {
        QTRY_VERIFY_WITH_TIMEOUT(r.toastShows(parts[1]), waitMs);
    } else if (parts[0] == QLatin1String("box")) {
        QTRY_VERIFY_WITH_TIMEOUT(r.boxes(shown::en(parts[1]), shown::en(parts[2])) > 0, waitMs);
    } else if (parts[0] == QLatin1String("positions")) {
        QTRY_COMPARE_WITH_TIMEOUT(angles.size(), 1, waitMs);
        QCOMPARE(w.tableWidget->rowCount(), rowsBefore + 1);
    } else if (parts[0] == QLatin1String("detected")) {
        QTRY_VERIFY_WITH_TIMEOUT(r.framesWithCommand(proto::CMD_RESET) >= 1, waitMs);
        QCOMPARE(w.currentServoType(), kSimServoType);
    }
    const bool boxExpected = parts[0] == QLatin1String("box") || (!portOpen && exchange == Detection);

    if (portOpen) {
        QVERIFY(w.link().isOpen());
        QCOMPARE(w.rememberedPort(), r.linkPath);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(w.rememberedPort().isEmpty(), 2000 * kSlowdown);
        QVERIFY(!w.link().isOpen());
        QCOMPARE(w.serialComboBox->currentIndex(), -1);
    }
    if (requests >= 0)
        QTRY_COMPARE_WITH_TIMEOUT(r.framesWithCommand(command), requests, 2000 * kSlowdown);
    if (!vanish) {
        QVERIFY(r.sim->garbageReceived().isEmpty());
        for (const ArmSim::ReceivedFrame &f : r.sim->frames())
            QVERIFY2(f.problem.isEmpty(), qPrintable(f.problem));
    }

    // The worker takes the next task: a read of the deviations on an open port, or a new
    // detection (on a board plugged in again after a loss).
    r.sim->setFault(ArmFault::None);
    if (w.link().isOpen()) {
        // A late reply still on its way keeps the line busy: the board answers in order,
        // so a read may miss its reply until the late one has gone out, and is made again.
        const QString why = deviationsNotRead(w, reads);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    } else {
        if (vanish)
            r.startSimulator(kSimServoType);
        QVERIFY(r.connect());
    }

    if (parts[0] == QLatin1String("nothing")) {
        QCOMPARE(angles.size(), 0);
        QCOMPARE(w.tableWidget->rowCount(), rowsBefore);
    }
    // No box beyond the one expected.
    QCOMPARE(r.requests.size(), boxExpected ? 1 : 0);

    probe.stop();
    qInfo("longest stall of the event loop: %lld ms in %lld ms", probe.worstStallMs(),
          probe.elapsedMs());
    QVERIFY2(probe.keptServing(),
             qPrintable(QStringLiteral("the event loop stalled for %1 ms of %2 ms")
                            .arg(probe.worstStallMs())
                            .arg(probe.elapsedMs())));
}

// A board that sends bytes without end: the link keeps a bounded buffer, every read ends,
// and the window stays responsive.
void TestFaultMatrix::floodingControllerCannotGrowMemory()
{
    simrig::SimRig r(kSimServoType);
    MainWindow &w = r.w();
    QVERIFY(r.connect());
    simrig::Recorder<bool> reads(&w, &MainWindow::read_offset_signal);

    r.sim->setFault(ArmFault::Flood);
    // Let the buffers along the way fill to their caps before the first measure.
    QVERIFY(deviationsReadReports(w, reads));
    const qint64 before = simrig::residentBytes();

    simrig::StallProbe probe;
    probe.start();
    QElapsedTimer clock;
    clock.start();
    // A read under a flood ends after a bounded number of bytes, never waiting for a
    // quiet line that does not come, and reports.
    while (clock.elapsed() < 3000)
        QVERIFY(deviationsReadReports(w, reads));
    probe.stop();
    const qint64 after = simrig::residentBytes();
    qInfo("resident memory %lld KiB before, %lld KiB after 3 s of flood", before / 1024,
          after / 1024);
    QVERIFY2(probe.keptServing(),
             qPrintable(QStringLiteral("the event loop stalled for %1 ms of %2 ms")
                            .arg(probe.worstStallMs())
                            .arg(probe.elapsedMs())));
    QVERIFY(w.link().isOpen());
    if (simrig::kResidentMemoryMeaningful)
        QVERIFY2(after - before < 8 * 1024 * 1024,
                 qPrintable(QStringLiteral("grew by %1 KiB").arg((after - before) / 1024)));

    // Once the line is quiet again a read gives the board's own values. What the board
    // wrote before it stopped can still be in the system's terminal buffers, which a busy
    // machine empties late: such bytes reach the link after the drop that precedes the
    // request, and a read that takes its fill of them ends before the answer. The user
    // would read again; the test waits for the quiet line the sentence speaks of.
    r.sim->setFault(ArmFault::None);
    auto *link = dynamic_cast<SerialLink *>(&w.link());
    QVERIFY(link);
    QVERIFY2(lineFallsQuiet(*link), "the flood's bytes kept coming after it had stopped");
    QVERIFY(deviationsReadReports(w, reads));
    QVERIFY(reads.last());
    const ArmBoard::Deviations onBoard = r.sim->deviations();
    for (int i = 0; i < 6; ++i) {
        const auto *slider = w.findChild<QSlider *>(QStringLiteral("slider_deviation%1").arg(i + 1));
        QTRY_COMPARE(slider->value(), onBoard[size_t(i)]);
    }
}

QTEST_MAIN(TestFaultMatrix)
#include "tst_fault_matrix.moc"
