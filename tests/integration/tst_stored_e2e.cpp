// Stored groups and the online run end to end: the window with its own serial link
// against the simulated controller on a pseudo-terminal.
#include "armsim.h"
#include "diag.h"
#include "dialogs.h"
#include "languagetool.h"
#include "mainwindow.h"
#include "toasttip.h"
#include "windowresources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(ArmFault)

namespace {

constexpr int kMove = 3;
constexpr int kReset = 12;
constexpr int kDownload = 25;

QString en(const char *key)
{
    return _translate(QStringLiteral("en"), QLatin1String(key));
}

// The simulated arm and a window that finds it as its only serial port.
struct SimWindow {
    ArmSim sim;
    std::unique_ptr<MainWindow> window;
    QList<dialogs::Request> requests;

    SimWindow()
    {
        loadWindowResources();
        dialogs::setResponder([this](const dialogs::Request &r) {
            requests << r;
            return QString();
        });
    }
    ~SimWindow()
    {
        window.reset();
        dialogs::setResponder({});
    }

    // Starts the simulator and connects the window to it; false when either fails.
    bool connect()
    {
        QString error;
        if (!sim.start(&error)) {
            qWarning() << "simulator:" << error;
            return false;
        }
        const QString device = sim.devicePath();
        window = std::make_unique<MainWindow>(nullptr, [device] {
            return QFileInfo::exists(device) ? QStringList{device} : QStringList{};
        });
        window->showSerialPort();
        window->serialComboBox->setCurrentIndex(0);
        // Detection ends with the reset of the arm.
        if (!QTest::qWaitFor([this] { return !framesOf(kReset).isEmpty(); }, 5000))
            return false;
        return window->currentServoType() == 1;
    }

    QList<QByteArray> framesOf(int command) const
    {
        QList<QByteArray> out;
        for (const ArmSim::ReceivedFrame &f : sim.frames())
            if (f.bytes.size() > 3 && quint8(f.bytes.at(3)) == command)
                out << f.bytes;
        return out;
    }

    // Whole-frame moves (six servos), as the online run sends them.
    QList<QByteArray> frameMoves() const
    {
        QList<QByteArray> out;
        for (const QByteArray &f : framesOf(kMove))
            if (f.size() == 25)
                out << f;
        return out;
    }

    int boxes(const QString &title, const QString &text) const
    {
        int n = 0;
        for (const dialogs::Request &r : requests)
            if (r.title == title && r.text == text)
                ++n;
        return n;
    }

    // Frames with the given durations, each with its own pose.
    void addFrames(const QList<int> &durations)
    {
        MainWindow &w = *window;
        for (int i = 0; i < durations.size(); ++i) {
            w.slider_servo1->setValue(1000 + 100 * i);
            w.slider_servo6->setValue(2000 - 100 * i);
            w.lineEdit_time->setText(QString::number(durations[i]));
            w.addAction();
        }
        sim.clearFrames();
    }
};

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
        p[size_t(i)] = quint8(move.at(8 + 3 * i)) | (quint8(move.at(9 + 3 * i)) << 8);
    return p;
}

} // namespace

class TestStoredEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void init() { diag::silence(); }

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
    SimWindow s;
    QVERIFY(s.connect());
    MainWindow &w = *s.window;
    s.addFrames({1000, 1500, 2000});
    w.comboBox_action->setCurrentIndex(5);

    w.Button_Download->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.Button_Download->isEnabled(), 10000);
    QCOMPARE(w.toast()->tipLabel->text(), en("download_success"));
    const ArmBoard::StoredGroup stored = s.sim.storedGroup(5);
    QCOMPARE(stored.count, 3);
    QCOMPARE(stored.frames.size(), 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY(stored.frames.value(i) == boardFrame(w.actions().at(i)));
    QVERIFY(s.sim.storedGroup(4).frames.isEmpty());

    w.Button_RunAction->click();
    QTRY_VERIFY_WITH_TIMEOUT(s.sim.isPlaying(), 5000);
    QCOMPARE(s.sim.playingSlot(), 5);
    w.Button_StopAction->click();
    QTRY_VERIFY_WITH_TIMEOUT(!s.sim.isPlaying(), 5000);

    w.toast()->tipLabel->clear();
    w.Button_AllDelect->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.toast()->tipLabel->text(), en("delete_all_file_success"), 5000);
    QVERIFY(s.sim.storedGroup(5).frames.isEmpty());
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
    SimWindow s;
    QVERIFY(s.connect());
    MainWindow &w = *s.window;
    s.addFrames({500, 600});
    s.sim.setFault(fault);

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
    SimWindow s;
    QVERIFY(s.connect());
    MainWindow &w = *s.window;
    s.sim.setFault(fault);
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
    SimWindow s;
    QVERIFY(s.connect());
    MainWindow &w = *s.window;
    s.addFrames({80, 90, 100});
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
        QCOMPARE(quint8(moves[i].at(5)) | (quint8(moves[i].at(6)) << 8), int(frame.duration));
        QVERIFY(movePositions(moves[i]) == boardFrame(frame).positions);
    }
    QVERIFY(s.sim.targets() == movePositions(moves.last()));
}

void TestStoredEndToEnd::pulledDeviceDuringAPass()
{
    SimWindow s;
    QVERIFY(s.connect());
    MainWindow &w = *s.window;
    s.addFrames({300, 300, 300});
    // Counted on the GUI thread, where the window receives them.
    int marks = 0;
    QObject::connect(&w, &MainWindow::runonlineSetIndexSignal, &w, [&marks] { ++marks; });

    w.Button_Run->click();
    QTRY_COMPARE_WITH_TIMEOUT(s.frameMoves().size(), 1, 5000);
    s.sim.vanish();
    QTRY_COMPARE_WITH_TIMEOUT(s.boxes(en("runonline_stop"), en("disconnect_to_stop")), 1, 5000);
    QVERIFY(!w.isRunningOnline());
    QVERIFY(!w.link().isOpen());
    QVERIFY(w.Button_Run->styleSheet().contains(QLatin1String("play-online.png")));
    QTRY_COMPARE(marks, 3);
    QCOMPARE(s.requests.size(), 1);
}

QTEST_MAIN(TestStoredEndToEnd)
#include "tst_stored_e2e.moc"
