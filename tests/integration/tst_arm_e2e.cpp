// The arm controls of the window on its own serial path, against the simulated controller
// on a pseudo-terminal: each control's frame reaches the controller's log byte for byte and
// moves the simulated arm.
#include "activewindow.h"
#include "armframes.h"
#include "controlorientionview.h"
#include "controlbutton.h"
#include "devslider.h"
#include "notices.h"
#include "recorder.h"
#include "simrig.h"
#include "toasttip.h"
#include "virtualpad.h"

#include <QSlider>
#include <QTabWidget>

using namespace armframes;
using simrig::SimRig;

namespace {

const QByteArray kReset = reset();

// Connected and detected, the detection's frames cleared from the log.
bool connectClean(SimRig &rig)
{
    if (!rig.connect())
        return false;
    rig.sim->clearFrames();
    return true;
}

// The coordinate tab shown; its reset logged, the log cleared.
bool toCoordinateTab(SimRig &rig)
{
    rig.window->tabWidget->setCurrentIndex(1);
    if (!QTest::qWaitFor([&] { return rig.sent() == QList<QByteArray>{kReset}; }, 5000))
        return false;
    rig.sim->clearFrames();
    return true;
}

// Shown and active, so that keys and game pads reach the jog; the coordinate tab's reset
// is cleared from the log.
bool activeOnCoordinateTab(SimRig &rig)
{
    return makeActive(*rig.window) && toCoordinateTab(rig);
}

} // namespace

class TestArmE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void controlReachesTheArm_data();
    void controlReachesTheArm();
    void jogReachesTheArm_data();
    void jogReachesTheArm();
    void padJogReachesTheArm_data();
    void padJogReachesTheArm();
    void deviationsStoredAndReadBack();
    void repliesAreReadThroughNoise();
};

void TestArmE2E::initTestCase()
{
    simrig::loadOnce();
}

void TestArmE2E::controlReachesTheArm_data()
{
    QTest::addColumn<int>("servoType");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<int>("id");     // the servo whose target it moves, or 0
    QTest::addColumn<int>("target");

    QTest::newRow("first tab slider, PWM")
        << 1 << "slider_servo3" << QList<QByteArray>{move(3, 645)} << 3 << 645;
    QTest::newRow("first tab slider, bus")
        << 2 << "slider_servo5" << QList<QByteArray>{move(5, 409)} << 5 << 409;
    QTest::newRow("coordinate gripper slider, PWM")
        << 1 << "servo1Slider" << QList<QByteArray>{move(1, 771)} << 1 << 771;
    QTest::newRow("coordinate wrist slider, bus")
        << 2 << "servo2Slider" << QList<QByteArray>{move(2, 501)} << 2 << 501;
    QTest::newRow("centre button, PWM")
        << 1 << "Button_ReSetServos"
        << QList<QByteArray>{bytes({0x55, 0x55, 0x02, 0x03}),
                             bytes({0x55, 0x55, 0x17, 0x03, 6, 0xE8, 0x03, 1, 0xDC, 0x05, 2, 0xDC,
                                    0x05, 3, 0xDC, 0x05, 4, 0xDC, 0x05, 5, 0xDC, 0x05, 6, 0xDC,
                                    0x05})}
        << 4 << 1500;
    QTest::newRow("pad centre, bus") << 2 << "pad centre" << QList<QByteArray>{kReset} << 0 << 0;
}

void TestArmE2E::controlReachesTheArm()
{
    QFETCH(int, servoType);
    QFETCH(QString, control);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(int, id);
    QFETCH(int, target);

    SimRig rig(servoType);
    QVERIFY(connectClean(rig));
    MainWindow &w = *rig.window;
    if (control.startsWith("servo") || control == "pad centre")
        QVERIFY(toCoordinateTab(rig));

    if (control == "pad centre") {
        QTest::mouseClick(w.controlXYZ->centerBtn, Qt::LeftButton);
    } else if (auto *slider = w.findChild<QSlider *>(control)) {
        slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    } else {
        w.findChild<QPushButton *>(control)->click();
    }

    QVERIFY(rig.sim->waitForFrames(frames.size(), 5000));
    QCOMPARE(rig.sent(), frames);
    QCOMPARE(rig.problems(), QStringList());
    if (id != 0)
        QCOMPARE(rig.sim->targets()[size_t(id - 1)], target);
}

void TestArmE2E::jogReachesTheArm_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("z");

    QTest::newRow("Y+") << "Y+" << bytes({0x55, 0x55, 0x05, 0x04, 0x00, 0x08, 0x00}) << 0 << 8 << 0;
    QTest::newRow("X-") << "X-" << jog(-8, 0, 0) << -8 << 0 << 0;
    QTest::newRow("Z-") << "Z-" << jog(0, 0, -8) << 0 << 0 << -8;
    QTest::newRow("key D") << "D" << jog(8, 0, 0) << 8 << 0 << 0;
}

// A tap: the press sends the frame; a tick that read the held values just before the
// release may still repeat it once.
void TestArmE2E::jogReachesTheArm()
{
    QFETCH(QString, control);
    QFETCH(QByteArray, frame);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, z);

    SimRig rig(1);
    QVERIFY(connectClean(rig));
    MainWindow &w = *rig.window;
    QVERIFY(activeOnCoordinateTab(rig));

    if (control == "D") {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D);
    } else {
        QAbstractButton *button = control == "Y+"  ? w.controlXYZ->upBtn
                                  : control == "X-" ? static_cast<QAbstractButton *>(w.controlXYZ->leftBtn)
                                                    : w.zMinusBtn;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QVERIFY(rig.sim->waitForFrames(1, 5000));
    // The log and the arm's state, read as one: the arm went the steps it was sent.
    ArmBoard::Jog done;
    QList<QByteArray> sent;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 done = rig.sim->jog();
                                 sent = rig.sent();
                                 return done.steps == sent.size();
                             }()),
                             5000);
    QVERIFY2(sent.size() <= 2, QByteArray::number(sent.size()));
    for (const QByteArray &f : sent)
        QCOMPARE(f, frame);
    QCOMPARE(rig.problems(), QStringList());
    QCOMPARE(done.x, x * done.steps);
    QCOMPARE(done.y, y * done.steps);
    QCOMPARE(done.z, z * done.steps);
    w.hide();
}

void TestArmE2E::padJogReachesTheArm_data()
{
    QTest::addColumn<int>("axis"); // SDL's
    QTest::addColumn<double>("deflection");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("z");

    QTest::newRow("left stick right") << int(SDL_CONTROLLER_AXIS_LEFTX) << 1.0 << jog(8, 0, 0) << 8 << 0 << 0;
    QTest::newRow("left stick half down")
        << int(SDL_CONTROLLER_AXIS_LEFTY) << -0.5 << jog(0, -3, 0) << 0 << -3 << 0;
    QTest::newRow("left trigger, just beyond the dead zone")
        << int(SDL_CONTROLLER_AXIS_TRIGGERLEFT) << 0.2 << jog(0, 0, -1) << 0 << 0 << -1;
}

// A stick held jogs the arm at the tick's pace; once it is let go, the tick that may have
// read it just before is all that still sends, and the arm went the steps it was sent.
void TestArmE2E::padJogReachesTheArm()
{
    QFETCH(int, axis);
    QFETCH(double, deflection);
    QFETCH(QByteArray, expected);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, z);

    SimRig rig(1);
    QVERIFY(connectClean(rig));
    MainWindow &w = *rig.window;
    QVERIFY(activeOnCoordinateTab(rig));
    // The window's SDL is running: the pad goes before the window. It is pushed only once
    // the window has seen it at rest (a pad held through its arrival moves nothing).
    VirtualPad pad("E2E Pad");
    const QString arrived = shown::en("pad_connected").replace(QStringLiteral("{}"), QStringLiteral("E2E Pad"));
    QTRY_VERIFY_WITH_TIMEOUT(w.toast()->isShow && shown::toastText(w) == arrived, 10000);
    // The offscreen platform gave the activation to the notice.
    QVERIFY(makeActive(w));

    pad.deflect(SDL_GameControllerAxis(axis), deflection);
    QTRY_VERIFY_WITH_TIMEOUT(rig.framesWithCommand(cmd::kJog) >= 3, 10000);
    pad.deflect(SDL_GameControllerAxis(axis), 0.0);
    QTRY_COMPARE_WITH_TIMEOUT(w.jogX() + w.jogY() + w.jogZ(), 0, 10000);
    // Escape's stop goes out behind whatever the line held; a tick that read the stick
    // before its release may still send once, and nothing follows.
    QTest::keyClick(&w, Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(rig.framesWithCommand(cmd::kStopStored), 1, 5000);
    QTest::qWait(300);
    const QList<QByteArray> sent = rig.sent();
    const int stopAt = sent.indexOf(frame(cmd::kStopStored));
    QVERIFY2(sent.mid(stopAt + 1).size() <= 1, qPrintable(QString::number(sent.size() - stopAt - 1)));
    QCOMPARE(sent.count(expected), sent.size() - 1);

    ArmBoard::Jog done;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 done = rig.sim->jog();
                                 return done.steps == sent.size() - 1;
                             }()),
                             5000);
    QCOMPARE(rig.problems(), QStringList());
    QCOMPARE(done.x, x * done.steps);
    QCOMPARE(done.y, y * done.steps);
    QCOMPARE(done.z, z * done.steps);
    w.hide();
}

void TestArmE2E::deviationsStoredAndReadBack()
{
    SimRig rig(2);
    QVERIFY(connectClean(rig));
    MainWindow &w = *rig.window;
    w.slider_deviation2->setValue(-5);
    w.slider_deviation6->setValue(100);
    QVERIFY(rig.sim->waitForFrames(2, 5000));
    QCOMPARE(rig.sent(), (QList<QByteArray>{bytes({0x55, 0x55, 0x04, 0x0A, 2, 251}),
                                            bytes({0x55, 0x55, 0x04, 0x0A, 6, 100})}));
    rig.sim->clearFrames();

    w.Button_DownloadDeviation->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.toast()->tipLabel->text(), _translate("en", "download_offset_ok"),
                              5000);
    QCOMPARE(rig.sent(), (QList<QByteArray>{bytes({0x55, 0x55, 0x0E, 0x0B, 1, 0, 2, 251, 3, 0, 4,
                                                   0, 5, 0, 6, 100})}));
    QCOMPARE(rig.sim->deviations(), (ArmBoard::Deviations{0, -5, 0, 0, 0, 100}));

    // The controller's values match the sliders: the read writes nothing back.
    rig.sim->clearFrames();
    w.Button_ReadDeviation->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.toast()->tipLabel->text(), _translate("en", "read_offset_ok"),
                              5000);
    QCOMPARE(rig.sent(), QList<QByteArray>{bytes({0x55, 0x55, 0x02, 0x02})});
    QCOMPARE(w.slider_deviation2->value(), -5);
    QCOMPARE(w.slider_deviation6->value(), 100);
    QCOMPARE(rig.problems(), QStringList());
}

// A board that sends a few stray bytes ahead of every reply: the window reads each reply
// from its frame, so it takes the board's servo type, deviations and positions. A read that
// holds no reply frame at all changes no slider and sends the arm no trim.
void TestArmE2E::repliesAreReadThroughNoise()
{
    const int kWaitMs = 5000 * simrig::kSlowdown;
    SimRig rig(1, false);
    rig.startSimulator(1, ArmFault::GarbageBefore);
    MainWindow &w = *rig.window;
    QVERIFY(rig.connect());
    QCOMPARE(w.currentServoType(), 1);
    QCOMPARE(w.slider_servo2->maximum(), 2500);

    // The board holds deviations the sliders do not show.
    DevSlider *const dev[] = {w.slider_deviation1, w.slider_deviation2, w.slider_deviation3,
                              w.slider_deviation4, w.slider_deviation5, w.slider_deviation6};
    const ArmBoard::Deviations held{-7, 0, 30, -100, 5, 100};
    for (int i = 0; i < 6; ++i)
        dev[i]->setValue(held[size_t(i)]);
    QTRY_COMPARE_WITH_TIMEOUT(rig.sim->deviations(), held, kWaitMs);
    for (DevSlider *slider : dev) {
        const QSignalBlocker quiet(slider);
        slider->setValue(0);
    }
    rig.sim->clearFrames();
    w.Button_ReadDeviation->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.toast()->tipLabel->text(), _translate("en", "read_offset_ok"), kWaitMs);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(dev[i]->value(), held[size_t(i)]);
    // Each slider the read moved sends the board its own value back, nothing else.
    QTRY_COMPARE_WITH_TIMEOUT(rig.framesWithCommand(cmd::kTrim), 5, kWaitMs);
    QCOMPARE(rig.sim->deviations(), held);

    // The angles, once the arm stands still after the reset.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.sim->snapshot().moving, kWaitMs);
    const ArmBoard::Positions standing = rig.sim->positions();
    w.lineEdit_time->setText(QStringLiteral("800"));
    w.readAngle();
    QTRY_COMPARE_WITH_TIMEOUT(w.actions().size(), 1, kWaitMs);
    QCOMPARE(w.actions().at(0).servoPos, standing);

    // Only noise in place of the replies.
    rig.sim->setFault(ArmFault::GarbageInstead);
    rig.sim->clearFrames();
    simrig::Recorder<bool> reads(&w, &MainWindow::read_offset_signal);
    w.Button_ReadDeviation->click();
    QTRY_COMPARE_WITH_TIMEOUT(reads.size(), 1, kWaitMs);
    QCOMPARE(reads.last(), false);
    QCOMPARE(w.toast()->tipLabel->text(), _translate("en", "read_offset_error"));
    for (int i = 0; i < 6; ++i)
        QCOMPARE(dev[i]->value(), held[size_t(i)]);
    simrig::Recorder<QList<int>> angles(&w, &MainWindow::read_change_signal, MainWindow::READ_ANGLE);
    w.readAngle();
    QTRY_COMPARE_WITH_TIMEOUT(rig.framesWithCommand(cmd::kReadAngle), 1, kWaitMs);
    // A read of the deviations queued behind the angles' has reported once the angles' has.
    w.Button_ReadDeviation->click();
    QTRY_COMPARE_WITH_TIMEOUT(reads.size(), 2, kWaitMs);
    QCOMPARE(angles.size(), 0);
    QCOMPARE(w.actions().size(), 1);
    QCOMPARE(rig.sent(), (QList<QByteArray>{frame(cmd::kReadDeviation), frame(cmd::kReadAngle),
                                            frame(cmd::kReadDeviation)}));
    QCOMPARE(rig.sim->deviations(), held);
    QCOMPARE(rig.problems(), QStringList());
}

QTEST_MAIN(TestArmE2E)
#include "tst_arm_e2e.moc"
