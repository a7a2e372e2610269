// Stored groups and the online run end to end: the window with its own serial link
// against the simulated controller on a pseudo-terminal.
#include "armframes.h"
#include "simrig.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

Q_DECLARE_METATYPE(ArmFault)

using armframes::cmd::kDownload;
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

QTEST_MAIN(TestStoredEndToEnd)
#include "tst_stored_e2e.moc"
