// The coordinate jog from the pad, the Z buttons and the step buttons over the recording
// link. The tick is held still where a test must know which frames it may still send.
#include "armwindow.h"
#include "controlbutton.h"
#include "controlorientionview.h"
#include "toasttip.h"

#include <QPushButton>
#include <QSlider>
#include <QTabWidget>

using namespace armframes;
using armframes::cmd::kJog;

namespace {


// Mouse events and direct slot calls drive a MainWindow inside an ArmWindow, and the frames
// recorded on its link are compared with the expected ones. A press sends its frame at once and
// sets jogX, jogY or jogZ; the tick then repeats the jog until the release sets the value back to
// 0. Tests that count frames hold the gate before the event, release it afterwards and wait for
// listings, so that a jog left running would show up as an extra frame. Each test builds its own
// ArmWindow. The control names in the data rows are turned into widgets here, with nullptr for an
// unknown name.
QAbstractButton *button(MainWindow &w, const QString &name)
{
    if (name == "Y+")
        return w.controlXYZ->upBtn;
    if (name == "Y-")
        return w.controlXYZ->downBtn;
    if (name == "X-")
        return w.controlXYZ->leftBtn;
    if (name == "X+")
        return w.controlXYZ->rightBtn;
    if (name == "Z+")
        return w.zPlusBtn;
    if (name == "Z-")
        return w.zMinusBtn;
    if (name == "centre")
        return w.controlXYZ->centerBtn;
    return nullptr;
}

} // namespace

class TestJog : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again for each data row.
    void init() { diag::silence(); }
    void tapSendsOneFrame_data();
    void tapSendsOneFrame();
    void holdingRepeatsUntilRelease_data();
    void holdingRepeatsUntilRelease();
    void noJogFrameOnTheFirstTab();
    void tabChange_data();
    void tabChange();
    void tabChangeEndsAJog();
    void stepButtons();
    void stepChangedMidJogKeepsTheHeldStep();
    void padCentreResetsWithoutJogging();
    void padWithThePortClosedSendsNothing();
};

void TestJog::tapSendsOneFrame_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("step");
    QTest::addColumn<QByteArray>("frame");

    QTest::newRow("Y+, 8 mm") << "Y+" << 8 << jog(0, 8, 0);
    // Written out as bytes to check the frame without the help of jog(). X, Y and Z are the last
    // three bytes, each a signed 8-bit value: -8 is 256 - 8 = 248, or 0xF8, in the middle one.
    QTest::newRow("Y-, 8 mm") << "Y-" << 8 << bytes({0x55, 0x55, 0x05, 0x04, 0x00, 0xF8, 0x00});
    QTest::newRow("X-, 2 mm") << "X-" << 2 << jog(-2, 0, 0);
    QTest::newRow("X+, 10 mm") << "X+" << 10 << jog(10, 0, 0);
    QTest::newRow("Z+, 4 mm") << "Z+" << 4 << jog(0, 0, 4);
    QTest::newRow("Z-, 6 mm") << "Z-" << 6 << jog(0, 0, -6);
}

// Pressed and let go between two ticks: the press sends the only frame.
void TestJog::tapSendsOneFrame()
{
    QFETCH(QString, control);
    QFETCH(int, step);
    QFETCH(QByteArray, frame);

    ArmWindow a;
    MainWindow &w = a.w;
    QVERIFY(a.readyToJog(step));

    // Held before the click, otherwise a tick between press and release could send a second frame.
    QVERIFY(a.gate.hold());
    QTest::mouseClick(button(w, control), Qt::LeftButton);
    a.gate.release();
    // Lets the tick run again before the comparison, so the test also covers what comes after the
    // release.
    QVERIFY(a.gate.waitListings(1));

    QCOMPARE(a.frames(), QList<QByteArray>{frame});
    QCOMPARE(w.jogX(), 0);
    QCOMPARE(w.jogY(), 0);
    QCOMPARE(w.jogZ(), 0);
}

void TestJog::holdingRepeatsUntilRelease_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("step");
    QTest::addColumn<QByteArray>("frame");

    // -10 in the X byte is 256 - 10 = 246, or 0xF6.
    QTest::newRow("X-, 10 mm") << "X-" << 10 << bytes({0x55, 0x55, 0x05, 0x04, 0xF6, 0x00, 0x00});
    QTest::newRow("Z-, 8 mm") << "Z-" << 8 << jog(0, 0, -8);
}

void TestJog::holdingRepeatsUntilRelease()
{
    QFETCH(QString, control);
    QFETCH(int, step);
    QFETCH(QByteArray, frame);

    ArmWindow a;
    MainWindow &w = a.w;
    QVERIFY(a.readyToJog(step));

    QTest::mousePress(button(w, control), Qt::LeftButton);
    // This first frame comes from the press itself, not from the tick.
    QCOMPARE(a.frames().size(), 1);
    // The tick repeats while the button is held.
    QTRY_VERIFY(a.frames().size() >= 4);

    // The tick stops before the release, so no repeat can slip in between the release and the
    // count.
    QVERIFY(a.gate.hold());
    QTest::mouseRelease(button(w, control), Qt::LeftButton);
    const int atRelease = a.frames().size();
    a.gate.release();
    QVERIFY(a.gate.waitListings(1));

    QCOMPARE(a.frames().size(), atRelease);
    for (const QByteArray &sent : a.frames())
        QCOMPARE(sent, frame);
}

// The values may be set while the first tab is shown; the tick still sends nothing.
void TestJog::noJogFrameOnTheFirstTab()
{
    ArmWindow a;
    MainWindow &w = a.w;
    a.h.connectWithServoType(1);
    QCOMPARE(w.tabWidget->currentIndex(), 0);

    // The slots are called directly, since the first tab is the one on show. Direction 4 gives X
    // plus the step of 8.
    w.handleControlPressed(4);
    w.zMinusPressed();
    QCOMPARE(w.jogX(), 8);
    QCOMPARE(w.jogZ(), -8);
    QVERIFY(a.gate.waitListings(2));

    QVERIFY(a.h.link->framesOf(kJog).isEmpty());
    w.zMinusReleased();
    w.handleControlReleased(4);
}

void TestJog::tabChange_data()
{
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("buttonsEnabled");

    QTest::newRow("to the coordinate tab") << 1 << false;
    QTest::newRow("back to the first tab") << 0 << true;
}

void TestJog::tabChange()
{
    QFETCH(int, to);
    QFETCH(bool, buttonsEnabled);

    ArmWindow a;
    MainWindow &w = a.w;
    a.h.connectWithServoType(2);
    // Starts from the other tab, because setting the index that is already current would cause no
    // tab change.
    if (to == 0)
        w.tabWidget->setCurrentIndex(1);
    // Both sliders are moved off their home values so that the return can be seen, and the frames
    // sent up to then are dropped.
    w.slider_servo4->setValue(300);
    w.servo2Slider->setValue(700);
    a.h.link->clearFrames();

    w.tabWidget->setCurrentIndex(to);

    QCOMPARE(a.frames(), QList<QByteArray>{reset()});
    QCOMPARE(w.Button_AddAction->isEnabled(), buttonsEnabled);
    QCOMPARE(w.Button_UpdateAction->isEnabled(), buttonsEnabled);
    QCOMPARE(w.Button_InsertAction->isEnabled(), buttonsEnabled);
    QCOMPARE(w.Button_ReSetServos->isEnabled(), buttonsEnabled);
    // Everything back at the home pose of bus servos.
    QCOMPARE(w.slider_servo4->value(), 129);
    QCOMPARE(w.servo2Slider->value(), 500);
}

// The mouse button stays down across the tab change, so it must be the change itself that clears
// the Y value. Back on the coordinate tab, two listings pass and the link has seen the reset frame
// but no jog.
void TestJog::tabChangeEndsAJog()
{
    ArmWindow a;
    MainWindow &w = a.w;
    QVERIFY(a.showActive());
    a.h.connectWithServoType(1);
    w.tabWidget->setCurrentIndex(1);
    QTest::mousePress(w.controlXYZ->upBtn, Qt::LeftButton);
    QCOMPARE(w.jogY(), 8);

    w.tabWidget->setCurrentIndex(0);
    QCOMPARE(w.jogY(), 0);
    a.h.link->clearFrames();
    w.tabWidget->setCurrentIndex(1);
    QVERIFY(a.gate.waitListings(2));

    QCOMPARE(a.frames(), QList<QByteArray>{reset()});
    QTest::mouseRelease(w.controlXYZ->upBtn, Qt::LeftButton);
}

void TestJog::stepButtons()
{
    ArmWindow a;
    MainWindow &w = a.w;
    QVERIFY(a.showActive());
    w.tabWidget->setCurrentIndex(1);
    // The disabled button marks the step in force, which is 8 mm in a new window.
    for (int mm = 2; mm <= 10; mm += 2)
        QCOMPARE(stepButton(w, mm)->isEnabled(), mm != 8);

    QTest::mouseClick(stepButton(w, 4), Qt::LeftButton);
    for (int mm = 2; mm <= 10; mm += 2)
        QCOMPARE(stepButton(w, mm)->isEnabled(), mm != 4);
    // Nothing is connected in this test, yet the press sets the axis value, which is enough to
    // read the chosen step.
    QTest::mousePress(w.controlXYZ->rightBtn, Qt::LeftButton);
    QCOMPARE(w.jogX(), 4);
    QTest::mouseRelease(w.controlXYZ->rightBtn, Qt::LeftButton);

    // The chosen one cannot be clicked again; another takes its place.
    QTest::mouseClick(stepButton(w, 4), Qt::LeftButton);
    QVERIFY(!stepButton(w, 4)->isEnabled());
    QTest::mouseClick(stepButton(w, 10), Qt::LeftButton);
    QVERIFY(stepButton(w, 4)->isEnabled());
    QVERIFY(!stepButton(w, 10)->isEnabled());
    QTest::mousePress(w.zPlusBtn, Qt::LeftButton);
    QCOMPARE(w.jogZ(), 10);
    QTest::mouseRelease(w.zPlusBtn, Qt::LeftButton);
}

// The step is taken at the press. After the change to 2 mm the held jog goes on with 8, and the
// next press is the first to send 2.
void TestJog::stepChangedMidJogKeepsTheHeldStep()
{
    ArmWindow a;
    MainWindow &w = a.w;
    QVERIFY(a.readyToJog());

    QTest::mousePress(w.controlXYZ->upBtn, Qt::LeftButton);
    // click() is called on the button because the simulated mouse is still holding the pad.
    stepButton(w, 2)->click();
    QVERIFY(a.gate.waitListings(1));
    // Holds the tick through the release and the next click, so the cleared list ends up with the
    // one frame of the new press.
    QVERIFY(a.gate.hold());
    QTest::mouseRelease(w.controlXYZ->upBtn, Qt::LeftButton);
    for (const QByteArray &sent : a.frames())
        QCOMPARE(sent, jog(0, 8, 0));
    a.h.link->clearFrames();
    QTest::mouseClick(w.controlXYZ->upBtn, Qt::LeftButton);
    a.gate.release();

    QCOMPARE(a.frames(), QList<QByteArray>{jog(0, 2, 0)});
}

void TestJog::padCentreResetsWithoutJogging()
{
    ArmWindow a;
    MainWindow &w = a.w;
    QVERIFY(a.showActive());
    a.h.connectWithServoType(2);
    w.tabWidget->setCurrentIndex(1);
    // Moved away from 226 so that the reset has a visible effect on the slider and its label.
    w.servo1Slider->setValue(400);
    a.h.link->clearFrames();

    QTest::mouseClick(w.controlXYZ->centerBtn, Qt::LeftButton);
    QVERIFY(a.gate.waitListings(1));

    QCOMPARE(a.frames(), QList<QByteArray>{reset()});
    QCOMPARE(w.servo1Slider->value(), 226);
    QCOMPARE(w.servo1ValueLabel->text(), QStringLiteral("226"));
}

// With no connection the presses stay silent: no frame, no toast and no request.
void TestJog::padWithThePortClosedSendsNothing()
{
    ArmWindow a;
    MainWindow &w = a.w;
    QVERIFY(a.showActive());
    w.tabWidget->setCurrentIndex(1);

    QTest::mouseClick(w.controlXYZ->downBtn, Qt::LeftButton);
    QTest::mouseClick(w.zPlusBtn, Qt::LeftButton);

    QVERIFY(a.frames().isEmpty());
    QVERIFY(!w.toast()->isShow);
    QVERIFY(a.h.requests.isEmpty());
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestJog)
#include "tst_jog.moc"
