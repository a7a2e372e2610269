// Stored groups and the online run end to end: the window with its own serial link
// against the simulated controller on a pseudo-terminal.
#include "armframes.h"
#include "seriallink.h"
#include "simrig.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

#include <atomic>

Q_DECLARE_METATYPE(ArmFault)

using armframes::cmd::kDownload;
using armframes::cmd::kStopStored;
using armframes::u16At;
using shown::en;
using simrig::SimRig;

namespace {


ArmBoard::Frame boardFrame(const ActionInfo &frame)
{
    ArmBoard::Frame out;
    out.durationMs = int(frame.duration);
    for (int i = 0; i < 6; ++i)
        out.positions[size_t(i)] = frame.servoPos[size_t(i)];
    return out;
}

ArmBoard::Positions movePositions(const QByteArray &move)
{
    ArmBoard::Positions p{};
    for (int i = 0; i < 6; ++i)
        p[size_t(i)] = u16At(move, 8 + 3 * i);
    return p;
}

} // namespace

class TestStoredEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { simrig::loadOnce(); }

    void downloadRunStopErase();
    void downloadAgainstAMisbehavingController_data();
    void downloadAgainstAMisbehavingController();
    void eraseAgainstAMisbehavingController_data();
    void eraseAgainstAMisbehavingController();
    void onlineRunOnceAndInALoop_data();
    void onlineRunOnceAndInALoop();
    void pulledDeviceDuringAPass();
    void escapeOvertakesARunThatOutpacesTheLine();
};

void TestStoredEndToEnd::downloadRunStopErase()
{
    SimRig s;
    QVERIFY(s.connect());
    MainWindow &w = *s.window;
    s.addPosedFrames({1000, 1500, 2000});
    w.comboBox_action->setCurrentIndex(5);

    w.Button_Download->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.Button_Download->isEnabled(), 10000);
    QCOMPARE(w.toast()->tipLabel->text(), en("download_success"));
    const ArmBoard::StoredGroup stored = s.sim->storedGroup(5);
    QCOMPARE(stored.count, 3);
    QCOMPARE(stored.frames.size(), 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY(stored.frames.value(i) == boardFrame(w.actions().at(i)));
    QVERIFY(s.sim->storedGroup(4).frames.isEmpty());

    w.Button_RunAction->click();
    QTRY_VERIFY_WITH_TIMEOUT(s.sim->isPlaying(), 5000);
    QCOMPARE(s.sim->playingSlot(), 5);
    w.Button_StopAction->click();
    QTRY_VERIFY_WITH_TIMEOUT(!s.sim->isPlaying(), 5000);

    w.toast()->tipLabel->clear();
    w.Button_AllDelect->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.toast()->tipLabel->text(), en("delete_all_file_success"), 5000);
    QVERIFY(s.sim->storedGroup(5).frames.isEmpty());
}

void TestStoredEndToEnd::downloadAgainstAMisbehavingController_data()
{
    QTest::addColumn<ArmFault>("fault");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("received");
    QTest::newRow("well") << ArmFault::None << true << 2;
    QTest::newRow("silent") << ArmFault::Silent << false << 1;
    // The acknowledgement is any byte at all.
    QTest::newRow("garbage instead of replies") << ArmFault::GarbageInstead << true << 2;
    // An answer that comes after the read has given up is no answer, and it must not
    // pass for the answer to a later frame either.
    QTest::newRow("late") << ArmFault::Late << false << 1;
}

void TestStoredEndToEnd::downloadAgainstAMisbehavingController()
{
    QFETCH(ArmFault, fault);
    QFETCH(bool, ok);
    QFETCH(int, received);
    SimRig s;
    QVERIFY(s.connect());
    MainWindow &w = *s.window;
    s.addPosedFrames({500, 600});
    s.sim->setFault(fault);

    w.Button_Download->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.Button_Download->isEnabled(), 10000);
    QCOMPARE(w.toast()->tipLabel->text(), ok ? en("download_success") : en("download_fail"));
    QCOMPARE(s.framesOf(kDownload).size(), received);
}

void TestStoredEndToEnd::eraseAgainstAMisbehavingController_data()
{
    QTest::addColumn<ArmFault>("fault");
    QTest::addColumn<bool>("ok");
    QTest::newRow("well") << ArmFault::None << true;
    QTest::newRow("garbage before the acknowledgement") << ArmFault::GarbageBefore << true;
    QTest::newRow("half an acknowledgement") << ArmFault::Short << false;
    QTest::newRow("silent") << ArmFault::Silent << false;
}

void TestStoredEndToEnd::eraseAgainstAMisbehavingController()
{
    QFETCH(ArmFault, fault);
    QFETCH(bool, ok);
    SimRig s;
    QVERIFY(s.connect());
    MainWindow &w = *s.window;
    s.sim->setFault(fault);
    w.Button_AllDelect->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.toast()->isShow, 5000);
    QCOMPARE(w.toast()->tipLabel->text(), ok ? en("delete_all_file_success") : en("delete_file_fail"));
}

void TestStoredEndToEnd::onlineRunOnceAndInALoop_data()
{
    QTest::addColumn<bool>("loop");
    QTest::newRow("once") << false;
    QTest::newRow("loop") << true;
}

void TestStoredEndToEnd::onlineRunOnceAndInALoop()
{
    QFETCH(bool, loop);
    SimRig s;
    QVERIFY(s.connect());
    MainWindow &w = *s.window;
    s.addPosedFrames({80, 90, 100});
    w.checkBox->setChecked(loop);
    const QString over = en("runonline_over");

    w.Button_Run->click();
    if (loop) {
        QTRY_VERIFY_WITH_TIMEOUT(s.frameMoves().size() >= 7, 5000);
        w.Button_Run->click();
    }
    QTRY_COMPARE_WITH_TIMEOUT(s.boxes(over, over), 1, 5000);
    QVERIFY(!w.isRunningOnline());

    const QList<QByteArray> moves = s.frameMoves();
    if (!loop)
        QCOMPARE(moves.size(), 3);
    for (int i = 0; i < moves.size(); ++i) {
        const ActionInfo &frame = w.actions().at(i % 3);
        QCOMPARE(u16At(moves[i], 5), int(frame.duration));
        QVERIFY(movePositions(moves[i]) == boardFrame(frame).positions);
    }
    QVERIFY(s.sim->targets() == movePositions(moves.last()));
}

void TestStoredEndToEnd::pulledDeviceDuringAPass()
{
    SimRig s;
    QVERIFY(s.connect());
    MainWindow &w = *s.window;
    s.addPosedFrames({300, 300, 300});
    // Counted on the GUI thread, where the window receives them.
    int marks = 0;
    QObject::connect(&w, &MainWindow::runonlineSetIndexSignal, &w, [&marks] { ++marks; });

    w.Button_Run->click();
    QTRY_COMPARE_WITH_TIMEOUT(s.frameMoves().size(), 1, 5000);
    s.sim->vanish();
    // The loss ends the run at once, as a stop does.
    QTRY_COMPARE_WITH_TIMEOUT(s.boxes(en("runonline_stop"), en("disconnect_to_stop")), 1, 5000);
    QVERIFY(!w.isRunningOnline());
    QVERIFY(!w.link().isOpen());
    QVERIFY(w.Button_Run->styleSheet().contains(QLatin1String("play-online.png")));
    QCOMPARE(marks, 1);
    QCOMPARE(s.requests.size(), 1);
}

// A looping run of 20 ms frames on a line ten times slower than 9600 baud, where a
// six-servo move needs 260 ms: the run keeps pace with the wire instead of piling its moves
// up in the link, so none is given up for lack of room, and Escape's stop reaches the arm
// right behind the move on the line, with no move of the run after it.
void TestStoredEndToEnd::escapeOvertakesARunThatOutpacesTheLine()
{
    SimRig s;
    MainWindow &w = *s.window;
    auto *serial = dynamic_cast<SerialLink *>(&w.link());
    QVERIFY(serial);
    serial->setLineRate(SerialLink::kLineBytesPerSecond / 10);
    QVERIFY(s.connect());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    s.addPosedFrames({20, 20, 20, 20});
    w.checkBox->setChecked(true);
    std::atomic<int> refused{0};
    diag::setSink([&refused](const QString &line) {
        if (line.startsWith(QLatin1String("erro:")))
            ++refused;
    });

    w.Button_Run->click();
    // Two seconds of the line: enough for a run that outpaces it to fill the link's queue.
    QTRY_VERIFY_WITH_TIMEOUT(s.frameMoves().size() >= 8, 10000 * simrig::kSlowdown);
    const int arrivedBefore = s.frameMoves().size();
    QTest::keyClick(&w, Qt::Key_Escape);
    const QString over = en("runonline_over");
    QTRY_COMPARE_WITH_TIMEOUT(s.boxes(over, over), 1, 5000 * simrig::kSlowdown);
    // A servo move written now reaches the arm after everything written before it.
    const int position = w.slider_servo3->value() == 1234 ? 1235 : 1234;
    w.slider_servo3->setValue(position);
    const QByteArray marker = armframes::move(3, position);
    QTRY_VERIFY_WITH_TIMEOUT(s.sent().contains(marker), 10000 * simrig::kSlowdown);
    diag::silence();

    const QList<QByteArray> sent = s.sent();
    const int stop = sent.indexOf(armframes::frame(kStopStored));
    QVERIFY2(stop > 0, "the stop never reached the arm");
    QCOMPARE(sent.count(armframes::frame(kStopStored)), 1);
    int movesBeforeStop = 0;
    for (const QByteArray &frame : sent.mid(0, stop))
        movesBeforeStop += frame.size() == 25 ? 1 : 0;
    // The move on the line when Escape came, and one the arm had not yet taken in.
    QVERIFY2(movesBeforeStop - arrivedBefore <= 2,
             qPrintable(QStringLiteral("%1 moves between Escape and the stop").arg(movesBeforeStop - arrivedBefore)));
    for (const QByteArray &frame : sent.mid(stop + 1))
        QVERIFY2(frame.size() != 25, qPrintable(QStringLiteral("a move of the run after the stop: ")
                                                    + QString::fromLatin1(frame.toHex(' '))));
    QCOMPARE(refused.load(), 0);
}

QTEST_MAIN(TestStoredEndToEnd)
#include "tst_stored_e2e.moc"
