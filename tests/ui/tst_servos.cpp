// The servo channels of the window over the recording link: how many one-servo moves each
// user action sends, the coordinate tab's two sliders, the arm reset, the centring, and
// the display of positions read back from the arm.
#include "armwindow.h"
#include "spinbox.h"

#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTabWidget>
#include <QWheelEvent>

#include <array>

using namespace armframes;
using Six = std::array<int, 6>;
// The alias stands in for the array type, whose comma a macro would take for an argument
// separator. Registering it lets centring() carry a whole row of six positions in one test column.
Q_DECLARE_METATYPE(Six)

namespace {

using Two = std::array<int, 2>;

// What the controls should show for one servo type. In the six-value arrays index 0 is servo 1;
// the xyz pairs hold the coordinate tab's sliders for servos 1 and 2, whose ranges can be narrower
// than the first tab's for the same servo.
struct Profile {
    Six min, max, home;
    Two xyzMin, xyzMax, xyzHome;
};

// Expected when the controller last connected reports type 1.
const Profile kPwm{{600, 500, 500, 500, 500, 500},
                   {1500, 2500, 2500, 2500, 2500, 2500},
                   {770, 1500, 644, 511, 1255, 1500},
                   {600, 500},
                   {1500, 2500},
                   {770, 1500}};
// Expected for other reported types and before a type is known. The gripper's top differs between
// the tabs, 700 on the first and 500 on the coordinate tab, which the clamping tests rely on.
const Profile kOther{{200, 125, 125, 125, 125, 125},
                     {700, 875, 875, 875, 875, 875},
                     {226, 500, 177, 129, 408, 500},
                     {125, 125},
                     {500, 875},
                     {226, 500}};

// Finds where to click for one step up, in the box's own coordinates. The style places the arrow,
// so the option must describe the box as it is drawn, with its frame, button symbols and both
// arrows enabled; a fixed offset would miss under another style.
QPoint upArrow(SpinBox *box)
{
    QStyleOptionSpinBox option;
    option.initFrom(box);
    option.rect = box->rect();
    option.frame = box->hasFrame();
    option.buttonSymbols = box->buttonSymbols();
    option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField
                         | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    return box->style()
        ->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, box)
        .center();
}

// Servo `id`'s slider and number box on the first tab.
QSlider *servoSlider(MainWindow &w, int id)
{
    // Looks the slider up by object name, with `id` running from 1 to 6. An unknown name gives
    // null, and the callers use the result unchecked.
    return w.findChild<QSlider *>(QStringLiteral("slider_servo%1").arg(id));
}

SpinBox *servoBox(MainWindow &w, int id)
{
    return w.findChild<SpinBox *>(QStringLiteral("doubleSpinBox_servo%1").arg(id));
}

// Builds the expected log for one servo. An empty list of positions gives an empty log, which is
// how a row says that nothing may be sent.
QList<QByteArray> movesOf(int id, const QList<int> &positions)
{
    QList<QByteArray> out;
    for (int p : positions)
        out << move(id, p);
    return out;
}

} // namespace

// Each test builds its own ArmWindow, so no servo state passes from one row to the next. The usual
// course is to connect with a servo type, act on the controls, then compare the complete list of
// recorded frames, so that a surplus frame fails a test as surely as a missing one.
class TestServos : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and again before each data row.
    void init() { diag::silence(); }
    void framesPerUserAction_data();
    void framesPerUserAction();
    void coordinateSliders_data();
    void coordinateSliders();
    void resetArmWritesOnlyTheReset();
    void rangesAndHomePose_data();
    void rangesAndHomePose();
    void centring_data();
    void centring();
    void readBackPositionsShowClamped();
};

// Each row is what the user does to servo 3's controls under bus servos (home 177), and
// the positions of the one-servo moves that reach the link, in order.
void TestServos::framesPerUserAction_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("moves");
    QTest::addColumn<int>("slider");
    QTest::addColumn<int>("box");

    // One single step from home, 177 + 1 = 178; the box follows the slider and one move goes out.
    QTest::newRow("slider step") << QStringList{"slider+"} << QList<int>{178} << 178 << 178;
    QTest::newRow("slider dragged three steps")
        << QStringList{"slider+", "slider+", "slider+"} << QList<int>{178, 179, 180} << 180 << 180;
    // A change made through the box is expected to write its position twice, where the same change
    // on the slider writes it once. When focus leaves later, one more move repeats the position,
    // as the next row shows.
    QTest::newRow("arrow clicked") << QStringList{"arrow"} << QList<int>{178, 178} << 178 << 178;
    QTest::newRow("arrow clicked, focus leaves later")
        << QStringList{"arrow", "leave"} << QList<int>{178, 178, 178} << 178 << 178;
    QTest::newRow("typed, Return")
        << QStringList{"enter", "type:300", "return"} << QList<int>{300, 300} << 300 << 300;
    QTest::newRow("typed, Return, focus leaves later")
        << QStringList{"enter", "type:300", "return", "leave"} << QList<int>{300, 300, 300} << 300
        << 300;
    QTest::newRow("typed, focus leaves")
        << QStringList{"enter", "type:300", "leave"} << QList<int>{300, 300} << 300 << 300;
    // Typing alone leaves the slider at 177 and the link silent, though the box already reads 300.
    // Only Return or the loss of focus carries the value over.
    QTest::newRow("typed only") << QStringList{"enter", "type:300"} << QList<int>{} << 177 << 300;
    // Ending an edit writes one move even when the value is still the home position, so a count of
    // zero here would be a change of behaviour.
    QTest::newRow("focus in and out, no change")
        << QStringList{"enter", "leave"} << QList<int>{177} << 177 << 177;
    // Two key steps take the box from 177 to 179 while the slider waits. In the next row the
    // intermediate 178 is never sent, only 179 when focus leaves.
    QTest::newRow("arrow keys change the box only")
        << QStringList{"enter", "key-up", "key-up"} << QList<int>{} << 177 << 179;
    QTest::newRow("arrow keys, focus leaves")
        << QStringList{"enter", "key-up", "key-up", "leave"} << QList<int>{179, 179} << 179 << 179;
    QTest::newRow("wheel changes the box only")
        << QStringList{"enter", "wheel-up"} << QList<int>{} << 177 << 178;
    QTest::newRow("wheel, focus leaves")
        << QStringList{"enter", "wheel-up", "leave"} << QList<int>{178, 178} << 178 << 178;
}

// Plays the row's steps in order on servo 3 and checks the frames, the slider and the box only at
// the end.
void TestServos::framesPerUserAction()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, moves);
    QFETCH(int, slider);
    QFETCH(int, box);

    ArmWindow a;
    MainWindow &w = a.w;
    // The window must be shown and active, or the focus steps below could not give the box the
    // keyboard focus.
    QVERIFY(a.showActive());
    // Type 2 selects the bus ranges, hence the home of 177 that the rows count from.
    a.h.connectWithServoType(2);
    SpinBox *spin = w.doubleSpinBox_servo3;
    QCOMPARE(w.slider_servo3->value(), 177);

    for (const QString &step : qAsConst(steps)) {
        if (step == "slider+") {
            w.slider_servo3->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        } else if (step == "arrow") {
            QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, upArrow(spin));
        } else if (step == "enter") {
            spin->setFocus(Qt::MouseFocusReason);
            QVERIFY(spin->hasFocus());
        } else if (step == "leave") {
            // Moving focus to another widget is what ends the edit in the box. The check after it
            // keeps a row from passing when focus never moved.
            w.tableWidget->setFocus(Qt::MouseFocusReason);
            QVERIFY(!spin->hasFocus());
        } else if (step.startsWith("type:")) {
            // Selecting first makes the digits replace the old number instead of joining it.
            // mid(5) drops the five characters of "type:", so "type:300" types 300.
            spin->selectAll();
            QTest::keyClicks(spin, step.mid(5));
        } else if (step == "return") {
            QTest::keyClick(spin, Qt::Key_Return);
        } else if (step == "key-up") {
            QTest::keyClick(spin, Qt::Key_Up);
        } else if (step == "wheel-up") {
            const QPoint at = spin->rect().center();
            // An angle delta of 120 is one wheel notch, hence one step up from 177 to 178. The
            // event goes straight to the box, so the real pointer position plays no part.
            QWheelEvent wheel(at, spin->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(spin, &wheel);
        } else {
            // A misspelt step would otherwise do nothing and could let a row pass that expects no
            // moves.
            QFAIL(qPrintable("unknown step " + step));
        }
    }

    // Compares the complete log in order, so a move for another servo or an extra repeat fails
    // too.
    QCOMPARE(a.frames(), movesOf(3, moves));
    QCOMPARE(w.slider_servo3->value(), slider);
    QCOMPARE(int(spin->value()), box);
    // The other servos never moved.
    QCOMPARE(w.slider_servo2->value(), 500);
    QCOMPARE(w.slider_servo4->value(), 129);
}

void TestServos::coordinateSliders_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("value");

    // Both values lie inside the PWM ranges of the coordinate tab and differ from the homes, 770
    // and 1500. Setting a slider to the value it already has would emit no change and send
    // nothing.
    QTest::newRow("gripper") << 1 << 900;
    QTest::newRow("wrist") << 2 << 2000;
}

// Under PWM servos: the label shows the value, one move goes out, and the first tab's
// control of the same servo keeps its own value.
void TestServos::coordinateSliders()
{
    QFETCH(int, number);
    QFETCH(int, value);

    ArmWindow a;
    MainWindow &w = a.w;
    a.h.connectWithServoType(1);
    QSlider *slider = number == 1 ? w.servo1Slider : w.servo2Slider;
    QLabel *label = number == 1 ? w.servo1ValueLabel : w.servo2ValueLabel;
    QSlider *firstTab = number == 1 ? w.slider_servo1 : w.slider_servo2;
    // Read before the coordinate slider moves, since the check is that this value stays put, not
    // that it equals a given number.
    const int firstTabBefore = firstTab->value();

    slider->setValue(value);

    QCOMPARE(label->text(), QString::number(value));
    QCOMPARE(a.frames(), QList<QByteArray>{move(number, value)});
    QCOMPARE(firstTab->value(), firstTabBefore);
}

// Brings several controls away from home, resets, and expects one reset frame in place of a move
// per control. The controls must therefore return home without their changes reaching the link.
void TestServos::resetArmWritesOnlyTheReset()
{
    ArmWindow a;
    MainWindow &w = a.w;
    a.h.connectWithServoType(1);
    w.slider_servo3->setValue(1000);
    // A value in the box alone, as the wheel leaves it until the edit ends; its slider
    // already stands at home.
    w.doubleSpinBox_servo5->setValue(2000);
    w.servo1Slider->setValue(900);
    w.servo2Slider->setValue(600);
    w.tabWidget->setCurrentIndex(1);
    w.handleControlPressed(1);
    // Shows that the jog really left zero, so that the zeros checked after the reset mean
    // something.
    QCOMPARE(w.jogY(), 8);
    // The slider changes above have sent moves of their own; dropping them leaves only what
    // resetArm() writes.
    a.h.link->clearFrames();

    w.resetArm();

    QCOMPARE(a.frames(), QList<QByteArray>{reset()});
    for (int i = 0; i < 6; ++i)
        QCOMPARE(servoSlider(w, i + 1)->value(), kPwm.home[size_t(i)]);
    // Servo 5's slider never left 1255, so setting it home changes nothing and cannot carry the
    // box along. The box has to be put back from 2000 in its own right.
    QCOMPARE(int(w.doubleSpinBox_servo5->value()), 1255);
    QCOMPARE(w.servo1ValueLabel->text(), QStringLiteral("770"));
    QCOMPARE(w.servo2ValueLabel->text(), QStringLiteral("1500"));
    QCOMPARE(w.jogX(), 0);
    QCOMPARE(w.jogY(), 0);
    QCOMPARE(w.jogZ(), 0);
    // The quiet is over: the user's next step is sent.
    w.tabWidget->setCurrentIndex(0);
    a.h.link->clearFrames();
    w.slider_servo6->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // One step down from the home of 1500 gives 1499. If the reset left sending switched off, this
    // list would be empty.
    QCOMPARE(a.frames(), QList<QByteArray>{move(6, 1499)});
}

// Each row lists the types reported by successive controllers; the last one decides which profile
// must apply. The two-entry rows catch ranges left over from the first controller.
void TestServos::rangesAndHomePose_data()
{
    QTest::addColumn<QList<int>>("typesReported");
    QTest::addColumn<bool>("pwm");

    // With an empty list nothing connects, so this row checks the ranges the window starts with.
    QTest::newRow("not yet known") << QList<int>{} << false;
    QTest::newRow("PWM servos") << QList<int>{1} << true;
    QTest::newRow("bus servos") << QList<int>{2} << false;
    QTest::newRow("another value") << QList<int>{7} << false;
    QTest::newRow("PWM, then a bus servo controller") << QList<int>{1, 2} << false;
    QTest::newRow("bus, then a PWM controller") << QList<int>{2, 1} << true;
}

void TestServos::rangesAndHomePose()
{
    QFETCH(QList<int>, typesReported);
    QFETCH(bool, pwm);

    ArmWindow a;
    MainWindow &w = a.w;
    for (int i = 0; i < typesReported.size(); ++i) {
        if (i > 0) {
            // Disconnect through the selector, then connect to the other controller.
            w.showSerialPort();
            // Entry 0 of the selector closes the port. The check that follows makes sure the
            // second connection starts from a closed link.
            w.serialComboBox->setCurrentIndex(0);
            QVERIFY(!w.link().isOpen());
        }
        a.h.connectWithServoType(typesReported[i]);
    }

    const Profile &p = pwm ? kPwm : kOther;
    for (int i = 0; i < 6; ++i) {
        const QSlider *slider = servoSlider(w, i + 1);
        const SpinBox *box = servoBox(w, i + 1);
        const QByteArray id = QByteArray::number(i + 1);
        // The servo number is passed as the message, because the failing line alone would not tell
        // which of the six it was.
        QVERIFY2(slider->minimum() == p.min[size_t(i)], id);
        QVERIFY2(slider->maximum() == p.max[size_t(i)], id);
        QVERIFY2(slider->value() == p.home[size_t(i)], id);
        QVERIFY2(int(box->minimum()) == p.min[size_t(i)], id);
        QVERIFY2(int(box->maximum()) == p.max[size_t(i)], id);
        QVERIFY2(int(box->value()) == p.home[size_t(i)], id);
    }
    const QList<QSlider *> xyz{w.servo1Slider, w.servo2Slider};
    const QList<QLabel *> labels{w.servo1ValueLabel, w.servo2ValueLabel};
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(xyz[i]->minimum(), p.xyzMin[size_t(i)]);
        QCOMPARE(xyz[i]->maximum(), p.xyzMax[size_t(i)]);
        QCOMPARE(xyz[i]->value(), p.xyzHome[size_t(i)]);
        QCOMPARE(labels[i]->text(), QString::number(p.xyzHome[size_t(i)]));
    }
}

void TestServos::centring_data()
{
    QTest::addColumn<int>("servoType"); // 0: no controller connected
    QTest::addColumn<int>("centreValue");
    QTest::addColumn<Six>("sliders");
    QTest::addColumn<int>("xyz1");
    QTest::addColumn<int>("xyz2");

    // The gripper's PWM range ends at 1500, so it just reaches the centre.
    QTest::newRow("PWM") << 1 << 1500 << Six{1500, 1500, 1500, 1500, 1500, 1500} << 1500 << 1500;
    QTest::newRow("bus") << 2 << 500 << Six{500, 500, 500, 500, 500, 500} << 500 << 500;
    // Other types centre at 1500, beyond the bus ranges: the controls stop at their tops
    // while the frame still says 1500.
    QTest::newRow("another value") << 7 << 1500 << Six{700, 875, 875, 875, 875, 875} << 500 << 875;
    QTest::newRow("not connected") << 0 << 1500 << Six{700, 875, 875, 875, 875, 875} << 500 << 875;
}

void TestServos::centring()
{
    QFETCH(int, servoType);
    QFETCH(int, centreValue);
    QFETCH(Six, sliders);
    QFETCH(int, xyz1);
    QFETCH(int, xyz2);

    ArmWindow a;
    MainWindow &w = a.w;
    if (servoType != 0)
        a.h.connectWithServoType(servoType);
    // The wrist's slider already stands at the centre (or its top); its box holds a value
    // of its own, as the wheel leaves it until the edit ends.
    w.doubleSpinBox_servo2->setValue(600);

    w.Button_ReSetServos->click();

    // The empty move must come before the centring frame. With no controller nothing is written,
    // yet the controls below still go to their centre.
    const QList<QByteArray> expected = servoType == 0 ? QList<QByteArray>{}
                                                      : QList<QByteArray>{emptyMove(), centre(centreValue)};
    QCOMPARE(a.frames(), expected);
    for (int i = 0; i < 6; ++i) {
        const QSlider *slider = servoSlider(w, i + 1);
        const SpinBox *box = servoBox(w, i + 1);
        QCOMPARE(slider->value(), sliders[size_t(i)]);
        QCOMPARE(int(box->value()), sliders[size_t(i)]);
    }
    QCOMPARE(w.servo1Slider->value(), xyz1);
    QCOMPARE(w.servo2Slider->value(), xyz2);
    QCOMPARE(w.servo2ValueLabel->text(), QString::number(xyz2));
    // Centring must not leave sending off. One step down from servo 4's shown value gives 1499,
    // 499 or 874, the last because the slider stopped at 875.
    if (servoType != 0) {
        a.h.link->clearFrames();
        w.slider_servo4->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QCOMPARE(a.frames(), QList<QByteArray>{move(4, sliders[3] - 1)});
    }
}

// Read back under bus servos: ID 1 at 650 fits the first tab's gripper (200 to 700) but
// not the coordinate tab's (125 to 500); 900 and 100 lie outside every bus range.
void TestServos::readBackPositionsShowClamped()
{
    ArmWindow a;
    MainWindow &w = a.w;
    a.h.connectWithServoType(2);
    const int framesBefore = w.actions().size();

    // Emitting the signal by hand stands for a finished reading from the arm, with ID 1 first in
    // the list.
    emit w.read_change_signal(MainWindow::READ_ANGLE, {650, 900, 100, 300, 400, 500});

    QCOMPARE(w.slider_servo1->value(), 650);
    QCOMPARE(int(w.doubleSpinBox_servo1->value()), 650);
    QCOMPARE(w.slider_servo2->value(), 875);
    QCOMPARE(int(w.doubleSpinBox_servo2->value()), 875);
    QCOMPARE(w.slider_servo3->value(), 125);
    QCOMPARE(w.slider_servo4->value(), 300);
    QCOMPARE(w.slider_servo6->value(), 500);
    // The same reading of 650 shows as 650 on the first tab and 500 here, since each slider clamps
    // to its own range.
    QCOMPARE(w.servo1Slider->value(), 500);
    QCOMPARE(w.servo1ValueLabel->text(), QStringLiteral("500"));
    QCOMPARE(w.servo2Slider->value(), 875);
    // Shown, not sent.
    QVERIFY(a.frames().isEmpty());
    // The frame handed on keeps the values as read.
    QCOMPARE(w.actions().size(), framesBefore + 1);
    // ID 2 keeps 900 although its slider shows 875, and ID 3 keeps 100 although its slider shows
    // 125. Taking the values from the controls would lose the true reading.
    const ActionInfo &frame = w.actions().last();
    QCOMPARE(frame.servoPos[0], 650);
    QCOMPARE(frame.servoPos[1], 900);
    QCOMPARE(frame.servoPos[2], 100);
    // The quiet ended with the display.
    w.slider_servo5->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Servo 5 was shown at 400, so one step up sends 401.
    QCOMPARE(a.frames(), QList<QByteArray>{move(5, 401)});
}

QTEST_MAIN(TestServos)
#include "tst_servos.moc"
