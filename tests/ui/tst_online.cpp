// The online run through the window over a recording link: start refusals, one pass,
// the loop, stopping (at once, with nothing of the run after the stop), a start behind a
// download, a port lost during a pass and chosen again, the speed override, and Escape as
// the stop key.
#include "groupsupport.h"
#include "recorder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace groups;

class TestOnline : public QObject
{
    Q_OBJECT
private slots:
    void init() { diag::silence(); }

    void startRefusals_data();
    void startRefusals();
    void oneFramePlaysOnceAndEnds();
    void loopReplaysFromRowZeroUntilItEnds_data();
    void loopReplaysFromRowZeroUntilItEnds();
    void stopEndsTheWaitAtOnce_data();
    void stopEndsTheWaitAtOnce();
    void nothingFollowsEscapesStop();
    void stopThenStartWithinOneWaitStartsAfresh_data();
    void stopThenStartWithinOneWaitStartsAfresh();
    void startDuringADownloadWaitsForIt();
    void stopBeforeAQueuedPassStartsSendsNothing();
    void portLostDuringAPass_data();
    void portLostDuringAPass();
    void choosingThePortAgainNeverResumesTheRun_data();
    void choosingThePortAgainNeverResumesTheRun();
    void tableEmptiedDuringALoopEndsTheRun();
    void longestDurationHoldsThePass();
    void openDurationEditorOutlivesTheProgramsChanges();
    void speedBoxStartsAtOwnPace();
    void speedScalesEachFrame_data();
    void speedScalesEachFrame();
    void speedChangeHoldsFromTheNextFrame();
    void speedTypedDuringARunAppliesWhenEnded();
    void escapeStopsWhatTheArmPlays_data();
    void escapeStopsWhatTheArmPlays();
};

namespace {

int overBoxes(const WindowHarness &h)
{
    const QString over = en("runonline_over");
    return informationCount(h.requests, over, over);
}

// Queues an erase behind whatever the worker holds and waits until it goes out, so
// every pass queued before it has been played by then.
void drainWorker(WindowHarness &h)
{
    const int before = h.link->framesOf(kErase).size();
    h.window->Button_AllDelect->click();
    QTRY_VERIFY_WITH_TIMEOUT(h.link->framesOf(kErase).size() == before + 1, 10000);
}

void expectRunEnded(const WindowHarness &h)
{
    QVERIFY(!h.window->isRunningOnline());
    QVERIFY(showsPlay(*h.window));
}

// Connected, the frames added, the loop box set, and nothing recorded yet.
void prepareRun(WindowHarness &h, const QList<int> &durations, bool loop = false)
{
    h.connectWithServoType(1);
    addFrames(*h.window, durations);
    h.window->checkBox->setChecked(loop);
    h.link->clearFrames();
}

// The run ends with its one box, and nothing queued behind it brings another.
void expectOneEndBox(WindowHarness &h)
{
    QTRY_COMPARE_WITH_TIMEOUT(overBoxes(h), 1, 5000);
    expectRunEnded(h);
    drainWorker(h);
    QCOMPARE(overBoxes(h), 1);
}

// When each whole-frame move reached the link, in milliseconds on the steady clock, seen on
// the thread that wrote it.
class MoveTimes
{
public:
    explicit MoveTimes(FakeLink &link)
        : m_link(link)
    {
        link.setWriteObserver([this](const QByteArray &frame) {
            if (frame.size() == 25 && quint8(frame.at(3)) == kMove) {
                using namespace std::chrono;
                const double ms =
                    duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
                std::lock_guard<std::mutex> lock(m_mutex);
                m_ms.push_back(ms);
            }
        });
    }
    ~MoveTimes() { m_link.setWriteObserver({}); }
    MoveTimes(const MoveTimes &) = delete;
    MoveTimes &operator=(const MoveTimes &) = delete;

    // Milliseconds from move `from` to move `to`.
    double between(int from, int to) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ms.at(size_t(to)) - m_ms.at(size_t(from));
    }

private:
    FakeLink &m_link;
    mutable std::mutex m_mutex;
    std::vector<double> m_ms;
};

// Each move falls due at the scaled durations of all before it, counted from the pass's
// start, when the first move goes out; it is never sent before that. Times are therefore
// checked from the first move, not between neighbours: a move sent late is followed by a
// shorter gap, as the schedule catches up. The tolerance covers a first move written a
// little after the pass read the clock.
constexpr double kEarly = 10.0;

} // namespace

void TestOnline::startRefusals_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("toastKey");
    QTest::addColumn<QString>("boxTitleKey");
    QTest::addColumn<QString>("boxTextKey");
    QTest::newRow("port closed") << false << 1 << "connect_first" << QString() << QString();
    QTest::newRow("port closed and empty table")
        << false << 0 << "connect_first" << QString() << QString();
    QTest::newRow("empty table") << true << 0 << QString() << "runonline" << "add_action_first";
}

void TestOnline::startRefusals()
{
    QFETCH(bool, connected);
    QFETCH(int, frames);
    QFETCH(QString, toastKey);
    QFETCH(QString, boxTitleKey);
    QFETCH(QString, boxTextKey);
    WindowHarness h;
    MainWindow &w = *h.window;
    if (connected)
        h.connectWithServoType(1);
    addFrames(w, frames, 50);

    w.Button_Run->click();
    if (toastKey.isEmpty()) {
        QVERIFY(!w.toast()->isShow);
    } else {
        QCOMPARE(toastText(w), en(qPrintable(toastKey)));
        QCOMPARE(toastKind(w), QStringLiteral("info"));
    }
    QCOMPARE(h.requests.size(), boxTitleKey.isEmpty() ? 0 : 1);
    if (!boxTitleKey.isEmpty()) {
        QCOMPARE(h.requests[0].kind, dialogs::Kind::Information);
        QCOMPARE(h.requests[0].title, en(qPrintable(boxTitleKey)));
        QCOMPARE(h.requests[0].text, en(qPrintable(boxTextKey)));
    }
    QVERIFY(!w.isRunningOnline());
    QVERIFY(showsPlay(w));
    QCOMPARE(w.pendingTasks(), 0);
    QVERIFY(h.link->frames().isEmpty());
}

void TestOnline::oneFramePlaysOnceAndEnds()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    h.connectWithServoType(1);
    w.slider_servo3->setValue(1234);
    addFrames(w, {50});
    w.tableWidget->clearSelection();
    h.link->clearFrames();
    MarkLog marks(w);

    w.Button_Run->click();
    QVERIFY(w.isRunningOnline());
    QVERIFY(showsPause(w));
    QTRY_COMPARE_WITH_TIMEOUT(overBoxes(h), 1, 5000);
    expectRunEnded(h);
    QCOMPARE(h.requests.size(), 1);
    QCOMPARE(h.requests[0].title, en("runonline_over"));

    const QList<QByteArray> moves = h.link->framesOf(kMove);
    QCOMPARE(moves.size(), 1);
    QCOMPARE(moveDuration(moves[0]), 50);
    QCOMPARE(quint8(moves[0].at(13)), quint8(3));
    QCOMPARE(u16At(moves[0], 14), 1234);
    QCOMPARE(marks.rows(), QList<int>{0});
    QCOMPARE(w.tableWidget->currentRow(), 0);
    QVERIFY(w.tableWidget->item(0, 2)->isSelected());
    QVERIFY(!w.tableWidget->item(0, 0)->icon().isNull());
}

// With the loop ticked, every pass after the first starts again from row 0, until the
// stop click or until the box is unticked, and the run then ends with one box.
void TestOnline::loopReplaysFromRowZeroUntilItEnds_data()
{
    QTest::addColumn<bool>("byUnticking");
    QTest::newRow("stop click") << false;
    QTest::newRow("loop box unticked") << true;
}

void TestOnline::loopReplaysFromRowZeroUntilItEnds()
{
    QFETCH(bool, byUnticking);
    WindowHarness h;
    MainWindow &w = *h.window;
    prepareRun(h, {40, 60}, true);
    MarkLog marks(w);

    w.Button_Run->click();
    QTRY_VERIFY_WITH_TIMEOUT(h.link->framesOf(kMove).size() >= 5, 5000);
    QVERIFY(w.isRunningOnline());
    QCOMPARE(overBoxes(h), 0);
    if (byUnticking)
        w.checkBox->setChecked(false);
    else
        w.Button_Run->click();
    expectOneEndBox(h);

    const QList<int> durations = moveDurations(*h.link);
    for (int i = 0; i < durations.size(); ++i)
        QCOMPARE(durations[i], i % 2 == 0 ? 40 : 60);
    // Unticking lets the pass under way run to its end; a stop ends it after its frame.
    if (byUnticking)
        QCOMPARE(durations.size() % 2, 0);

    // Row 0 is marked at once when a pass ends, then again as its frame goes out.
    const QList<int> marked = marks.rows();
    QCOMPARE(marked.value(0), 0);
    for (int i = 0; i + 1 < marked.size(); ++i) {
        if (marked[i] == 1)
            QCOMPARE(marked[i + 1], 0);
    }
    QVERIFY(marked.count(0) > durations.count(40));
}

// However long the frame under way, a stop ends the pass's wait at once: the run ends with
// its box, no further frame goes out, and the worker takes the task queued behind the pass
// (a read of the deviations). A loss ends the run as the stop does.
void TestOnline::stopEndsTheWaitAtOnce_data()
{
    QTest::addColumn<QString>("by");
    QTest::addColumn<int>("duration");
    QTest::addColumn<int>("speed");
    const QList<QPair<int, int>> frames{{3000000, 100}, {65535, 50}};
    for (const auto &frame : frames) {
        for (const char *by : {"run button", "Escape", "port lost", "user disconnects"}) {
            QTest::addRow("%s, %d ms at %d %%", by, frame.first, frame.second)
                << QString::fromLatin1(by) << frame.first << frame.second;
        }
    }
}

void TestOnline::stopEndsTheWaitAtOnce()
{
    QFETCH(QString, by);
    QFETCH(int, duration);
    QFETCH(int, speed);
    WindowHarness h;
    MainWindow &w = *h.window;
    prepareRun(h, {duration, duration}, true);
    w.spinBox_speed->setValue(speed);
    MarkLog marks(w);

    // A frame too long for a command is not sent, but is marked and waited for all the same.
    w.Button_Run->click();
    QTRY_COMPARE(marks.rows(), QList<int>{0});
    const int sent = h.link->framesOf(kMove).size();
    QCOMPARE(sent, duration <= 65535 ? 1 : 0);
    w.Button_ReadDeviation->click();
    QCOMPARE(w.pendingTasks(), 1);
    if (by == QLatin1String("run button")) {
        w.Button_Run->click();
    } else if (by == QLatin1String("Escape")) {
        QTest::keyClick(&w, Qt::Key_Escape);
    } else if (by == QLatin1String("port lost")) {
        h.link->lose();
    } else {
        w.showSerialPort();
        w.serialComboBox->setCurrentIndex(0);
    }

    const bool lost = by.startsWith(QLatin1String("port")) || by.startsWith(QLatin1String("user"));
    const QString title = lost ? en("runonline_stop") : en("runonline_over");
    const QString text = lost ? en("disconnect_to_stop") : en("runonline_over");
    QTRY_COMPARE_WITH_TIMEOUT(informationCount(h.requests, title, text), 1, 5000);
    expectRunEnded(h);
    // The worker is free: the read queued behind the pass has been taken, and asks the arm
    // where a port is open.
    QTRY_COMPARE_WITH_TIMEOUT(w.pendingTasks(), 0, 5000);
    if (!lost)
        QTRY_COMPARE_WITH_TIMEOUT(h.link->framesOf(armframes::cmd::kReadDeviation).size(), 1, 5000);
    QCOMPARE(h.link->framesOf(kMove).size(), sent);
    QCOMPARE(marks.rows(), QList<int>{0});
}

// The pass has checked that its run goes on and is writing its next move when Escape comes:
// the stop goes out after that move, and nothing of the run follows it.
void TestOnline::nothingFollowsEscapesStop()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    prepareRun(h, {30, 30, 30}, true);
    // The worker is held inside the write of the run's third move until the stop has been
    // written, or for long enough that a stop which waits for the move is seen to wait.
    std::atomic<int> moves{0};
    std::atomic<bool> held{false};
    h.link->setWriteObserver([&](const QByteArray &frame) {
        if (frame.size() != 25 || ++moves != 3)
            return;
        held = true;
        QElapsedTimer waited;
        waited.start();
        while (h.link->framesOf(kStopStored).isEmpty() && waited.elapsed() < 500)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });

    w.Button_Run->click();
    QTRY_VERIFY_WITH_TIMEOUT(held.load(), 5000);
    QTest::keyClick(&w, Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(overBoxes(h), 1, 5000);
    h.link->setWriteObserver({});

    QList<int> commands;
    for (const QByteArray &frame : h.link->frames())
        commands << quint8(frame.at(3));
    QCOMPARE(commands, (QList<int>{kMove, kMove, kMove, kStopStored}));
}

// A stop ends the pass at once; a start right after it is a run of its own, whose pass
// begins from row 0 once the stopped one is over. The run then goes on as one run: one
// chain of passes, one box at its end, nothing played after it.
void TestOnline::stopThenStartWithinOneWaitStartsAfresh_data()
{
    QTest::addColumn<bool>("loop");
    QTest::newRow("once") << false;
    QTest::newRow("loop") << true;
}

void TestOnline::stopThenStartWithinOneWaitStartsAfresh()
{
    QFETCH(bool, loop);
    WindowHarness h;
    MainWindow &w = *h.window;
    prepareRun(h, {200, 100}, loop);
    MarkLog marks(w);

    w.Button_Run->click();
    QTRY_COMPARE(h.link->framesOf(kMove).size(), 1);
    w.Button_Run->click();
    w.Button_Run->click();
    QVERIFY(w.isRunningOnline());
    QVERIFY(showsPause(w));

    if (loop) {
        QTRY_VERIFY_WITH_TIMEOUT(h.link->framesOf(kMove).size() >= 7, 5000);
        QCOMPARE(overBoxes(h), 0);
        w.Button_Run->click();
    }
    expectOneEndBox(h);
    QCOMPARE(h.requests.size(), 1);

    const QList<int> durations = moveDurations(*h.link);
    if (!loop) {
        QCOMPARE(durations, (QList<int>{200, 200, 100}));
        QCOMPARE(marks.rows(), (QList<int>{0, 0, 1}));
    } else {
        // One chain after the first move: frames strictly alternate.
        QCOMPARE(durations.value(0), 200);
        for (int i = 1; i < durations.size(); ++i)
            QCOMPARE(durations[i], i % 2 == 1 ? 200 : 100);
    }
}

void TestOnline::startDuringADownloadWaitsForIt()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    prepareRun(h, {30, 30, 30});
    h.link->setReplier(acknowledgeDownloads());

    w.Button_Download->click();
    w.Button_Run->click();
    QVERIFY(w.isRunningOnline());
    QVERIFY(showsPause(w));
    QTRY_COMPARE_WITH_TIMEOUT(overBoxes(h), 1, 5000);
    QCOMPARE(toastText(w), en("download_success"));

    QList<int> commands;
    for (const QByteArray &frame : h.link->frames())
        commands << quint8(frame.at(3));
    QCOMPARE(commands, (QList<int>{kDownload, kDownload, kDownload, kMove, kMove, kMove}));
}

// A run stopped while its pass still waits behind a download sends nothing when the pass's
// turn comes, and ends with its box.
void TestOnline::stopBeforeAQueuedPassStartsSendsNothing()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    prepareRun(h, {30, 30, 30});
    h.link->setReplier(acknowledgeDownloads());

    w.Button_Download->click();
    w.Button_Run->click();
    w.Button_Run->click();
    QVERIFY(!w.isRunningOnline());
    expectOneEndBox(h);
    QCOMPARE(h.link->framesOf(kDownload).size(), 3);
    QVERIFY(h.link->framesOf(kMove).isEmpty());
}

// The port goes away during a pass: the loss ends the run at once, as a stop does, and the
// run ends with the "disconnect_to_stop" box. A port closed without anyone noticing yet
// stops the pass at its next frame.
void TestOnline::portLostDuringAPass_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("device fails") << "lost";
    QTest::newRow("user disconnects") << "user";
    QTest::newRow("closed unnoticed") << "closed";
}

void TestOnline::portLostDuringAPass()
{
    QFETCH(QString, how);
    WindowHarness h;
    MainWindow &w = *h.window;
    prepareRun(h, {300, 300, 300});
    MarkLog marks(w);

    w.Button_Run->click();
    QTRY_COMPARE(h.link->framesOf(kMove).size(), 1);
    if (how == QLatin1String("user")) {
        w.showSerialPort();
        w.serialComboBox->setCurrentIndex(0);
    } else if (how == QLatin1String("lost")) {
        h.link->lose();
    } else {
        h.link->close();
    }
    QVERIFY(!h.link->isOpen());
    // A click meant to stop meets the closed port first.
    w.Button_Run->click();
    QCOMPARE(toastText(w), en("connect_first"));

    QTRY_COMPARE_WITH_TIMEOUT(
        informationCount(h.requests, en("runonline_stop"), en("disconnect_to_stop")), 1, 5000);
    expectRunEnded(h);
    QCOMPARE(h.requests.size(), 1);
    QCOMPARE(h.link->framesOf(kMove).size(), 1);
    QCOMPARE(marks.rows(), QList<int>{0});
}

// A looping run, the port lost, and the user chooses the port again by hand: the port opens
// and the controller is detected, and the run stays ended: nothing of it reaches the arm
// again, and nobody pressed Run.
void TestOnline::choosingThePortAgainNeverResumesTheRun_data()
{
    QTest::addColumn<bool>("reported");
    QTest::newRow("loss reported") << true;
    QTest::newRow("closed unnoticed") << false;
}

void TestOnline::choosingThePortAgainNeverResumesTheRun()
{
    QFETCH(bool, reported);
    WindowHarness h;
    MainWindow &w = *h.window;
    prepareRun(h, {300, 300}, true);

    w.Button_Run->click();
    QTRY_COMPARE(h.link->framesOf(kMove).size(), 1);
    if (reported) {
        h.link->lose();
        QTRY_VERIFY_WITH_TIMEOUT(w.rememberedPort().isEmpty(), 5000);
    } else {
        h.link->close();
    }
    h.link->setReplier([](const QByteArray &frame) -> QByteArray {
        if (frame.size() == 4 && quint8(frame[3]) == armframes::cmd::kReadVersion)
            return QByteArray::fromHex("555504010100");
        return QByteArray();
    });
    w.showSerialPort();
    w.serialComboBox->setCurrentIndex(0);
    QVERIFY(h.link->isOpen());
    QTRY_VERIFY_WITH_TIMEOUT(!h.link->framesOf(armframes::cmd::kReset).isEmpty(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isRunningOnline(), 5000);
    QVERIFY(showsPlay(w));
    // Everything the worker had queued is over once an erase (refused during a run) goes out.
    drainWorker(h);
    QCOMPARE(h.link->framesOf(kMove).size(), 1);
    QVERIFY(!w.isRunningOnline());
    QCOMPARE(h.requests.size(), 1);
}

// Clearing the list is allowed during a run: the pass under way plays its copy, and the
// next pass, finding nothing to play, ends the run instead of looping at once.
void TestOnline::tableEmptiedDuringALoopEndsTheRun()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    prepareRun(h, {300, 300}, true);

    w.Button_Run->click();
    QTRY_COMPARE(h.link->framesOf(kMove).size(), 1);
    h.answers << QStringLiteral("yes");
    w.deleteAllAction();
    QCOMPARE(w.tableWidget->rowCount(), 0);
    // A stop click now meets the empty table and only shows its box.
    w.Button_Run->click();
    QCOMPARE(h.requests.last().title, en("runonline"));
    QCOMPARE(h.requests.last().text, en("add_action_first"));
    QVERIFY(w.isRunningOnline());

    QTRY_COMPARE_WITH_TIMEOUT(overBoxes(h), 1, 5000);
    expectRunEnded(h);
    QCOMPARE(moveDurations(*h.link), (QList<int>{300, 300}));
    QCOMPARE(w.pendingTasks(), 0);
}

// A frame whose duration (2^63 - 1 ms, which a file may hold) lies past the end of the
// clock: the pass marks it and waits on it, rather than finding its due time already past
// and playing the next frame at once; the window still closes while the pass waits.
void TestOnline::longestDurationHoldsThePass()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    h.connectWithServoType(1);
    w.lineEdit_time->setText(QStringLiteral("9223372036854775807"));
    w.addAction();
    addFrames(w, {50});
    h.link->clearFrames();
    simrig::Recorder<int> marks(&w, &MainWindow::runonlineSetIndexSignal);

    w.Button_Run->click();
    QTRY_VERIFY_WITH_TIMEOUT(marks.size() > 0, 5000);
    // Nothing more may come: the pass is still waiting on its first frame.
    QTest::qWait(300);
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks.at(0), 0);
    QVERIFY(w.isRunningOnline());
    // The first frame cannot be carried in a command and is not sent; the second is not due.
    QVERIFY(h.link->framesOf(kMove).isEmpty());
}


// A duration being typed belongs to the user while a looping run marks row after row, a
// pass starts again and a frame read back from the arm lands: the editor stays open with
// what was typed, and the number reaches its frame when the user ends the edit. The run
// plays what the list holds when each frame goes out. (A toast is left to the real
// display: the offscreen platform activates every window it shows.)
void TestOnline::openDurationEditorOutlivesTheProgramsChanges()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    prepareRun(h, {60, 60, 60}, true);
    w.lineEdit_time->setText(QStringLiteral("60"));
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    MarkLog marks(w);

    const QModelIndex cell = w.tableWidget->model()->index(2, 2);
    w.tableWidget->setCurrentIndex(cell);
    w.tableWidget->editItem(w.tableWidget->item(2, 2));
    QPointer<QLineEdit> edit = qobject_cast<QLineEdit *>(w.tableWidget->indexWidget(cell));
    QVERIFY(edit);
    QTRY_COMPARE(QApplication::focusWidget(), edit.data());
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("2"));

    w.Button_Run->click();
    // Marks on other rows, and a second pass begun (row 0 marked again after row 2).
    QTRY_VERIFY_WITH_TIMEOUT(marks.rows().size() >= 5 && marks.rows().lastIndexOf(0) > marks.rows().indexOf(2), 5000);
    emit w.read_change_signal(MainWindow::READ_ANGLE, {1100, 1200, 1300, 1400, 1500, 1600});
    const int marked = marks.rows().size();
    QTRY_VERIFY_WITH_TIMEOUT(marks.rows().size() >= marked + 2, 5000);

    QVERIFY2(edit && w.tableWidget->indexWidget(cell) == edit, "the editor was closed");
    QCOMPARE(QApplication::focusWidget(), edit.data());
    QCOMPARE(edit->text(), QStringLiteral("2"));
    QCOMPARE(w.actions().size(), 4);
    QCOMPARE(w.actions().at(2).duration, qint64(60));
    QCOMPARE(w.actions().at(3).servoPos, (std::array<int, 6>{{1100, 1200, 1300, 1400, 1500, 1600}}));

    QTest::keyClicks(edit, QStringLiteral("5"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_VERIFY(!w.tableWidget->indexWidget(cell));
    QCOMPARE(w.actions().at(2).duration, qint64(25));
    QCOMPARE(w.tableWidget->item(2, 2)->text(), QStringLiteral("25"));

    // The passes that begin after the edit play the new duration.
    h.link->clearFrames();
    QTRY_VERIFY_WITH_TIMEOUT(moveDurations(*h.link).size() >= 9, 5000);
    QStringList played;
    for (int duration : moveDurations(*h.link))
        played << QString::number(duration);
    QVERIFY2(played.join(' ').contains(QLatin1String("60 60 25 60")), qPrintable(played.join(' ')));
    w.Button_Run->click();
    expectOneEndBox(h);
}

void TestOnline::speedBoxStartsAtOwnPace()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    QSpinBox *speed = w.spinBox_speed;
    QCOMPARE(speed->value(), 100);
    QCOMPARE(speed->minimum(), 10);
    QCOMPARE(speed->maximum(), 400);
    QCOMPARE(speed->singleStep(), 10);
    QCOMPARE(speed->text(), QStringLiteral("Speed 100 %"));
    w.lanComboBox->setCurrentIndex(0);
    QCOMPARE(speed->text(), QStringLiteral("速度 100 %"));
    w.lanComboBox->setCurrentIndex(1);
    QCOMPARE(speed->text(), en("speed") + QStringLiteral(" 100 %"));
    // Laid out wide enough for its text at the top of its range, in both languages.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (int language : {0, 1}) {
        w.lanComboBox->setCurrentIndex(language);
        QTRY_VERIFY2(speed->width() >= speed->sizeHint().width(),
                     qPrintable(QStringLiteral("%1 < %2").arg(speed->width()).arg(speed->sizeHint().width())));
    }
}

void TestOnline::speedScalesEachFrame_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<QList<int>>("moves");
    QTest::newRow("half speed") << 50 << QList<int>{1200, 400, 1200};
    QTest::newRow("twice as fast") << 200 << QList<int>{300, 100, 300};
}

// Each move carries the scaled time and the next follows after it; the list, its total and
// the frames themselves keep their own durations.
void TestOnline::speedScalesEachFrame()
{
    QFETCH(int, speed);
    QFETCH(QList<int>, moves);
    const QList<int> own{600, 200, 600};
    WindowHarness h;
    MainWindow &w = *h.window;
    prepareRun(h, own);
    const QString total = w.label_TotalTime->text();
    w.spinBox_speed->setValue(speed);
    MoveTimes times(*h.link);

    w.Button_Run->click();
    QTRY_COMPARE_WITH_TIMEOUT(overBoxes(h), 1, 10000);
    QCOMPARE(moveDurations(*h.link), moves);
    QVERIFY2(times.between(0, 1) >= moves[0] - kEarly, qPrintable(QString::number(times.between(0, 1))));
    QVERIFY2(times.between(0, 2) >= moves[0] + moves[1] - kEarly,
             qPrintable(QString::number(times.between(0, 2))));
    // Nearer the scaled time than the frames' own: halfway between is the bound.
    const double scaledSum = moves[0] + moves[1];
    const double ownSum = own[0] + own[1];
    QVERIFY2(times.between(0, 2) < scaledSum + std::abs(ownSum - scaledSum) / 2,
             qPrintable(QString::number(times.between(0, 2))));

    QCOMPARE(w.label_TotalTime->text(), total);
    for (int row = 0; row < own.size(); ++row) {
        QCOMPARE(w.actions().at(row).duration, qint64(own[row]));
        QCOMPARE(w.tableWidget->item(row, 2)->text(), QString::number(own[row]));
    }
}

// The speed is changed while the first frame plays: that frame keeps its time, and the
// frames after it go at the new speed.
void TestOnline::speedChangeHoldsFromTheNextFrame()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    prepareRun(h, {400, 400, 400});
    MoveTimes times(*h.link);

    w.Button_Run->click();
    QTRY_COMPARE(h.link->framesOf(kMove).size(), 1);
    w.spinBox_speed->setValue(400);
    QTRY_COMPARE_WITH_TIMEOUT(overBoxes(h), 1, 5000);
    QCOMPARE(moveDurations(*h.link), (QList<int>{400, 100, 100}));
    QVERIFY(times.between(0, 1) >= 400 - kEarly);
    QVERIFY(times.between(0, 2) >= 500 - kEarly);
    // At the frames' own pace the third move would follow the second after 400 ms, never
    // sooner; at the new pace after 100 ms, which a loaded machine (Wine, a build beside
    // the test) may stretch by a few hundred.
    QVERIFY2(times.between(1, 2) < 400 - kEarly, qPrintable(QString::number(times.between(1, 2))));
}

// "200" typed into the speed box during a run: the digits on the way ("2", "20") never
// play a frame, each at least two frames long; Enter applies the whole number.
void TestOnline::speedTypedDuringARunAppliesWhenEnded()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    prepareRun(h, {100, 100}, true);
    w.Button_Run->click();
    QTRY_VERIFY(!h.link->framesOf(kMove).isEmpty());
    const auto twoMoreMoves = [&] {
        const int until = h.link->framesOf(kMove).size() + 2;
        QTRY_VERIFY_WITH_TIMEOUT(h.link->framesOf(kMove).size() >= until, 20000);
    };

    QSpinBox *speed = w.spinBox_speed;
    speed->setFocus();
    speed->selectAll();
    for (const char *digit : {"2", "0", "0"}) {
        QTest::keyClicks(speed, QString::fromLatin1(digit));
        twoMoreMoves();
    }
    QStringList played;
    for (int duration : moveDurations(*h.link))
        played << QString::number(duration);
    QVERIFY2(moveDurations(*h.link).count(100) == moveDurations(*h.link).size(), qPrintable(played.join(' ')));

    QTest::keyClick(speed, Qt::Key_Return);
    QCOMPARE(speed->value(), 200);
    const int before = h.link->framesOf(kMove).size();
    twoMoreMoves();
    // The move under way when Enter came may still be of the old pace; the next is not.
    QCOMPARE(moveDurations(*h.link).mid(before + 1).first(), 50);
    w.Button_Run->click();
    expectOneEndBox(h);
}

void TestOnline::escapeStopsWhatTheArmPlays_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("stops");
    QTest::newRow("idle window") << "window" << true << false << true;
    QTest::newRow("online run") << "window" << true << true << true;
    QTest::newRow("text entry has the focus") << "time entry" << true << false << true;
    QTest::newRow("slot list has the focus") << "slot box" << true << true << true;
    QTest::newRow("speed box has the focus") << "speed box" << true << true << true;
    QTest::newRow("servo number box has the focus") << "servo box" << true << false << true;
    QTest::newRow("without a port") << "window" << false << false << false;
    QTest::newRow("duration editor open") << "duration editor" << true << true << false;
    QTest::newRow("slot list open") << "open list" << true << true << false;
}

// Escape stops the arm from anywhere in the window: the online run at once, and the
// controller by its stop command. An open editor or list takes the key first.
void TestOnline::escapeStopsWhatTheArmPlays()
{
    QFETCH(QString, where);
    QFETCH(bool, connected);
    QFETCH(bool, running);
    QFETCH(bool, stops);
    WindowHarness h;
    MainWindow &w = *h.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (connected)
        h.connectWithServoType(1);
    addFrames(w, {300, 300});
    w.checkBox->setChecked(true);
    h.link->clearFrames();
    if (running) {
        w.Button_Run->click();
        // At least one: a loaded machine may let the next 300 ms frame go out before the
        // test looks again.
        QTRY_VERIFY(!h.link->framesOf(kMove).isEmpty());
    }
    const int movesBeforeEscape = h.link->framesOf(kMove).size();

    QWidget *target = &w;
    QComboBox *slotBox = w.comboBox_action;
    if (where == QLatin1String("time entry")) {
        target = w.lineEdit_time;
    } else if (where == QLatin1String("slot box")) {
        target = slotBox;
    } else if (where == QLatin1String("speed box")) {
        target = w.spinBox_speed;
    } else if (where == QLatin1String("servo box")) {
        target = w.findChild<QAbstractSpinBox *>(QStringLiteral("doubleSpinBox_servo1"));
        QVERIFY(target);
    } else if (where == QLatin1String("duration editor")) {
        w.tableWidget->editItem(w.tableWidget->item(1, 2));
        target = w.tableWidget->indexWidget(w.tableWidget->model()->index(1, 2));
        QVERIFY(qobject_cast<QLineEdit *>(target));
    } else if (where == QLatin1String("open list")) {
        slotBox->showPopup();
        QTRY_VERIFY(slotBox->view()->isVisible());
        target = slotBox->view();
    }
    QTest::keyClick(target, Qt::Key_Escape);

    if (where == QLatin1String("duration editor"))
        QTRY_VERIFY(!w.tableWidget->indexWidget(w.tableWidget->model()->index(1, 2)));
    if (where == QLatin1String("open list"))
        QTRY_VERIFY(!slotBox->view()->isVisible());
    QCOMPARE(h.link->framesOf(kStopStored).size(), stops ? 1 : 0);
    QCOMPARE(w.isRunningOnline(), running && !stops);
    QCOMPARE(showsPlay(w), !running || stops);
    QVERIFY(!w.toast()->isShow);
    QVERIFY(h.requests.isEmpty());
    if (!running)
        return;
    if (stops) {
        // The run ends at once, as after the run button's stop: once it is over, no move
        // follows the stop command on the line.
        expectOneEndBox(h);
        const QList<QByteArray> frames = h.link->frames();
        const auto stop = std::find_if(frames.begin(), frames.end(),
                                       [](const QByteArray &f) { return f.size() > 3 && quint8(f[3]) == kStopStored; });
        QVERIFY(stop != frames.end());
        QVERIFY(std::none_of(stop, frames.end(), [](const QByteArray &f) { return f.size() > 3 && quint8(f[3]) == kMove; }));
    } else {
        // The run goes on into its next frame.
        QTRY_VERIFY(h.link->framesOf(kMove).size() > movesBeforeEscape);
        QVERIFY(w.isRunningOnline());
    }
}

QTEST_MAIN(TestOnline)
#include "tst_online.moc"
