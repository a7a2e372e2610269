// The game pads in the window, over the recording link: the jog of the sticks and triggers
// at the tick's pace, everything that ends it, and the buttons. The pads are SDL's virtual
// ones, plugged in inside this process; the tick is held still wherever the exact frames
// matter.
#include "armwindow.h"
#include "jogstepprint.h"
#include "notices.h"
#include "virtualpad.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSlider>

#include <memory>

using namespace armframes;

namespace {

using J = jogkeys::JogStep;
using Push = QList<QPair<int, double>>; // SDL's axis and its deflection
constexpr int kWaitMs = 10000;

QString noticeOf(const char *key, const QString &name)
{
    return shown::en(key).replace(QStringLiteral("{}"), name);
}

// A window on the recording link with a virtual pad; the pad goes before the window, which
// ends SDL's joystick layer.
struct PadRig {
    ArmWindow a;
    MainWindow &w = a.w;
    std::unique_ptr<VirtualPad> pad;

    // Plugged in, at rest, and noticed by the window, which is active again: the
    // offscreen platform hands the activation to every window shown, the notice's too.
    bool plugIn(const char *name = "Test Pad")
    {
        pad = std::make_unique<VirtualPad>(name);
        return noticed(noticeOf("pad_connected", QString::fromUtf8(name))) && a.showActive();
    }
    bool noticed(const QString &text)
    {
        return QTest::qWaitFor(
            [&] { return w.toast()->isShow && shown::toastText(w) == text; }, kWaitMs);
    }
    // Connected, on the coordinate tab with the step of `mm` chosen, a pad plugged in.
    bool ready(int mm = 8) { return a.readyToJog(mm) && plugIn(); }
    // Connected on the first tab, a pad plugged in.
    bool readyOnFirstTab()
    {
        if (!a.showActive())
            return false;
        a.h.connectWithServoType(1);
        return plugIn();
    }

    J jog() const { return {w.jogX(), w.jogY(), w.jogZ()}; }
    QList<QByteArray> jogFrames() const { return a.h.link->framesOf(cmd::kJog); }
    bool stopSent() const { return !a.h.link->framesOf(cmd::kStopStored).isEmpty(); }
    // The tick runs ten times with nothing held back.
    bool tenTicks()
    {
        a.gate.release();
        return a.gate.waitListings(2);
    }
};

// To the widget with the focus, whence it travels up to the window as on a desktop.
void sendKey(MainWindow &w, QEvent::Type type, QChar letter)
{
    QWidget *target = QApplication::focusWidget();
    QKeyEvent event(type, Qt::Key_A + (letter.unicode() - 'A'), Qt::NoModifier, QString(letter.toLower()));
    QApplication::sendEvent(target ? target : &w, &event);
}

} // namespace

Q_DECLARE_METATYPE(Push)

class TestPadWindow : public QObject
{
    Q_OBJECT
private slots:
    void init() { diag::silence(); }
    void stepsAtTheTicksPace_data();
    void stepsAtTheTicksPace();
    void padTakesTheJogFromTheKeys();
    void everyStopEndsTheJog_data();
    void everyStopEndsTheJog();
    void stickHeldThroughArrivalDoesNothing();
    void buttonA_data();
    void buttonA();
    void shouldersChooseTheStep();
    void startTogglesTheRun();
    void onlyBWhileTheJogIsNotAllowed_data();
    void onlyBWhileTheJogIsNotAllowed();
};

void TestPadWindow::stepsAtTheTicksPace_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<Push>("push");
    QTest::addColumn<J>("jog");

    QTest::newRow("left stick right") << 8 << Push{{SDL_CONTROLLER_AXIS_LEFTX, 1.0}} << J{8, 0, 0};
    QTest::newRow("left stick left, 10 mm") << 10 << Push{{SDL_CONTROLLER_AXIS_LEFTX, -1.0}} << J{-10, 0, 0};
    QTest::newRow("left stick up") << 8 << Push{{SDL_CONTROLLER_AXIS_LEFTY, 1.0}} << J{0, 8, 0};
    // (0.5 - 0.15) / 0.85 of 8 mm.
    QTest::newRow("left stick half down") << 8 << Push{{SDL_CONTROLLER_AXIS_LEFTY, -0.5}} << J{0, -3, 0};
    QTest::newRow("just beyond the dead zone: 1 mm") << 8 << Push{{SDL_CONTROLLER_AXIS_LEFTX, 0.2}} << J{1, 0, 0};
    QTest::newRow("diagonal, 2 mm")
        << 2 << Push{{SDL_CONTROLLER_AXIS_LEFTX, 1.0}, {SDL_CONTROLLER_AXIS_LEFTY, -1.0}} << J{2, -2, 0};
    QTest::newRow("right stick up") << 4 << Push{{SDL_CONTROLLER_AXIS_RIGHTY, 1.0}} << J{0, 0, 4};
    QTest::newRow("right stick's horizontal axis: X and Y stay")
        << 8 << Push{{SDL_CONTROLLER_AXIS_RIGHTX, 1.0}, {SDL_CONTROLLER_AXIS_RIGHTY, -1.0}} << J{0, 0, -8};
    QTest::newRow("right trigger raises") << 8 << Push{{SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0}} << J{0, 0, 8};
    QTest::newRow("left trigger lowers, 6 mm")
        << 6 << Push{{SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.6}} << J{0, 0, -3};
    QTest::newRow("left stick and trigger")
        << 8 << Push{{SDL_CONTROLLER_AXIS_LEFTX, -1.0}, {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0}} << J{-8, 0, 8};
}

// The step goes out once on every tick and never between: a stick moved while the tick is
// held sends nothing, and a held stick sends exactly one frame per tick.
void TestPadWindow::stepsAtTheTicksPace()
{
    QFETCH(int, step);
    QFETCH(Push, push);
    QFETCH(J, jog);
    PadRig r;
    QVERIFY(r.ready(step));

    QVERIFY(r.a.gate.hold());
    r.a.h.link->clearFrames();
    // On the way to the push, the stick passes through smaller deflections.
    for (double share : {0.3, 0.7, 1.0})
        for (const auto &[axis, deflection] : push)
            r.pad->deflect(SDL_GameControllerAxis(axis), share * deflection);
    QTRY_COMPARE_WITH_TIMEOUT(r.jog(), jog, kWaitMs);
    QCOMPARE(r.jogFrames(), QList<QByteArray>());

    const int heldAt = r.a.gate.listings();
    QVERIFY(r.tenTicks());
    QVERIFY(r.a.gate.hold());
    const int ticks = 5 * (r.a.gate.listings() - heldAt);
    const QList<QByteArray> sent = r.jogFrames();
    QCOMPARE(sent.size(), ticks);
    for (const QByteArray &frame : sent)
        QCOMPARE(frame, armframes::jog(jog.x, jog.y, jog.z));
}

// A stick pushed takes the whole jog; let go, the key still held jogs again.
void TestPadWindow::padTakesTheJogFromTheKeys()
{
    PadRig r;
    QVERIFY(r.ready());
    sendKey(r.w, QEvent::KeyPress, 'D');
    QCOMPARE(r.jog(), (J{8, 0, 0}));
    r.pad->deflect(SDL_CONTROLLER_AXIS_LEFTY, 1.0);
    QTRY_COMPARE_WITH_TIMEOUT(r.jog(), (J{0, 8, 0}), kWaitMs);
    r.pad->deflect(SDL_CONTROLLER_AXIS_LEFTY, 0.0);
    QTRY_COMPARE_WITH_TIMEOUT(r.jog(), (J{8, 0, 0}), kWaitMs);
    sendKey(r.w, QEvent::KeyRelease, 'D');
    QCOMPARE(r.jog(), J{});
}

void TestPadWindow::everyStopEndsTheJog_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("stickStillHeld");
    QTest::newRow("stick back at rest") << "rest" << false;
    QTest::newRow("pad unplugged") << "unplug" << false;
    QTest::newRow("another window activated") << "window" << true;
    QTest::newRow("tab changed") << "tab" << true;
    QTest::newRow("port closed") << "port" << true;
    QTest::newRow("Escape") << "Escape" << true;
    QTest::newRow("B") << "B" << true;
}

// With the tick held, the stop leaves nothing for it to send; where the stick is still
// pushed, it moves nothing once the jog may go on, until it has been back at rest.
void TestPadWindow::everyStopEndsTheJog()
{
    QFETCH(QString, how);
    QFETCH(bool, stickStillHeld);
    PadRig r;
    QVERIFY(r.ready());
    r.pad->deflect(SDL_CONTROLLER_AXIS_LEFTX, 1.0);
    QTRY_COMPARE_WITH_TIMEOUT(r.jog(), (J{8, 0, 0}), kWaitMs);

    QVERIFY(r.a.gate.hold());
    r.a.h.link->clearFrames();
    QWidget other;
    if (how == "rest") {
        r.pad->deflect(SDL_CONTROLLER_AXIS_LEFTX, 0.1);
    } else if (how == "unplug") {
        r.pad->unplug();
        QVERIFY(r.noticed(noticeOf("pad_disconnected", QStringLiteral("Test Pad"))));
    } else if (how == "window") {
        QVERIFY(makeActive(other));
    } else if (how == "tab") {
        r.w.tabWidget->setCurrentIndex(0);
    } else if (how == "port") {
        r.w.showSerialPort();
        r.w.serialComboBox->setCurrentIndex(0);
        QVERIFY(!r.a.h.link->isOpen());
    } else if (how == "Escape") {
        QTest::keyClick(&r.w, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(r.stopSent(), kWaitMs);
    } else {
        r.pad->click(SDL_CONTROLLER_BUTTON_B);
        QTRY_VERIFY_WITH_TIMEOUT(r.stopSent(), kWaitMs);
    }
    QTRY_COMPARE_WITH_TIMEOUT(r.jog(), J{}, kWaitMs);
    // With no port, the tick lists no ports to be counted by; the jog stopped all the same.
    if (how == "port") {
        r.a.gate.release();
    } else {
        QVERIFY(r.tenTicks());
        QCOMPARE(r.jogFrames(), QList<QByteArray>());
    }
    if (!stickStillHeld)
        return;

    if (how == "window")
        QVERIFY(r.a.showActive());
    else if (how == "tab")
        r.w.tabWidget->setCurrentIndex(1);
    else if (how == "port")
        r.a.h.connectWithServoType(1);
    QVERIFY(r.a.showActive());
    r.a.h.link->clearFrames();
    QVERIFY(r.a.gate.waitListings(2));
    QCOMPARE(r.jog(), J{});
    QCOMPARE(r.jogFrames(), QList<QByteArray>());
    r.pad->deflect(SDL_CONTROLLER_AXIS_LEFTX, 0.0);
    r.pad->deflect(SDL_CONTROLLER_AXIS_LEFTX, 1.0);
    QTRY_COMPARE_WITH_TIMEOUT(r.jog(), (J{8, 0, 0}), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!r.jogFrames().isEmpty(), kWaitMs);
}

// A pad that arrives with its stick pushed (lying on it) moves nothing.
void TestPadWindow::stickHeldThroughArrivalDoesNothing()
{
    PadRig r;
    QVERIFY(r.a.readyToJog());
    // Pushed before the window has read the pad at all.
    r.pad = std::make_unique<VirtualPad>("Held Pad");
    r.pad->deflect(SDL_CONTROLLER_AXIS_LEFTY, -1.0);
    QVERIFY(r.noticed(noticeOf("pad_connected", QStringLiteral("Held Pad"))));
    QVERIFY(r.a.showActive());
    QVERIFY(r.a.gate.waitListings(2));
    QCOMPARE(r.jog(), J{});
    QCOMPARE(r.jogFrames(), QList<QByteArray>());

    r.pad->deflect(SDL_CONTROLLER_AXIS_LEFTY, 0.0);
    r.pad->deflect(SDL_CONTROLLER_AXIS_LEFTY, -1.0);
    QTRY_COMPARE_WITH_TIMEOUT(r.jog(), (J{0, -8, 0}), kWaitMs);
}

void TestPadWindow::buttonA_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("fromTheArm");
    QTest::newRow("first tab: the sliders' pose, as the add button") << 0 << false;
    QTest::newRow("coordinate tab: the arm's angles, as the read button") << 1 << true;
}

void TestPadWindow::buttonA()
{
    QFETCH(int, tab);
    QFETCH(bool, fromTheArm);
    PadRig r;
    QVERIFY(r.readyOnFirstTab());
    r.w.slider_servo3->setValue(700);
    r.w.tabWidget->setCurrentIndex(tab);
    const std::array<int, 6> armPose{{900, 1100, 1300, 1500, 1700, 1900}};
    r.a.h.link->setReplier([armPose](const QByteArray &f) {
        return f.size() >= 4 && quint8(f[3]) == cmd::kReadAngle ? angleReply(armPose) : QByteArray();
    });
    r.w.lineEdit_time->setText(QStringLiteral("600"));

    r.pad->click(SDL_CONTROLLER_BUTTON_A);
    QTRY_COMPARE_WITH_TIMEOUT(r.w.actions().size(), 1, kWaitMs);
    const ActionInfo frame = r.w.actions().first();
    QCOMPARE(frame.duration, 600);
    if (fromTheArm)
        QCOMPARE(frame.servoPos, armPose);
    else
        QCOMPARE(frame.servoPos[2], 700);
    QCOMPARE(r.a.h.link->framesOf(cmd::kReadAngle).size(), fromTheArm ? 1 : 0);
}

// The shoulders choose the next or previous step button, which then shows as chosen, and
// the stick's full push goes that far; at the row's end the step stays.
void TestPadWindow::shouldersChooseTheStep()
{
    PadRig r;
    QVERIFY(r.ready());
    const auto chosen = [&r] {
        QList<int> disabled;
        for (int mm = 2; mm <= 10; mm += 2)
            if (!stepButton(r.w, mm)->isEnabled())
                disabled << mm;
        return disabled;
    };
    r.pad->click(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    QTRY_COMPARE_WITH_TIMEOUT(chosen(), QList<int>{10}, kWaitMs);
    r.pad->click(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    for (int i = 0; i < 3; ++i)
        r.pad->click(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    QTRY_COMPARE_WITH_TIMEOUT(chosen(), QList<int>{4}, kWaitMs);
    r.pad->deflect(SDL_CONTROLLER_AXIS_LEFTX, 1.0);
    QTRY_COMPARE_WITH_TIMEOUT(r.jog(), (J{4, 0, 0}), kWaitMs);
}

void TestPadWindow::startTogglesTheRun()
{
    PadRig r;
    QVERIFY(r.readyOnFirstTab());
    // A looping run, so that only the second press ends it.
    r.w.checkBox->setChecked(true);
    r.w.lineEdit_time->setText(QStringLiteral("500"));
    r.w.addAction();
    r.pad->click(SDL_CONTROLLER_BUTTON_START);
    QTRY_VERIFY_WITH_TIMEOUT(r.w.isRunningOnline(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!r.a.h.link->framesOf(cmd::kMove).isEmpty(), kWaitMs);
    r.pad->click(SDL_CONTROLLER_BUTTON_START);
    QTRY_VERIFY_WITH_TIMEOUT(!r.w.isRunningOnline(), kWaitMs);
}

void TestPadWindow::onlyBWhileTheJogIsNotAllowed_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("first tab: B alone stops, the sticks move nothing") << "first tab";
    QTest::newRow("another window active: no button but B acts, on the first tab too") << "window";
}

// The buttons' events come in order: once B's stop is out, everything pressed before it has
// been handled.
void TestPadWindow::onlyBWhileTheJogIsNotAllowed()
{
    QFETCH(QString, where);
    PadRig r;
    QVERIFY(r.readyOnFirstTab());
    QWidget other;
    if (where == "window") {
        QVERIFY(makeActive(other));
        r.a.h.link->clearFrames();
        r.pad->click(SDL_CONTROLLER_BUTTON_A);
        r.pad->click(SDL_CONTROLLER_BUTTON_START);
        r.pad->click(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    }
    r.pad->deflect(SDL_CONTROLLER_AXIS_LEFTX, 0.0);
    r.pad->deflect(SDL_CONTROLLER_AXIS_LEFTX, 1.0);
    r.pad->click(SDL_CONTROLLER_BUTTON_B);
    QTRY_VERIFY_WITH_TIMEOUT(r.stopSent(), kWaitMs);
    QVERIFY(r.a.gate.waitListings(2));
    QCOMPARE(r.jog(), J{});
    QCOMPARE(r.jogFrames(), QList<QByteArray>());
    QCOMPARE(r.w.actions().size(), 0);
    QVERIFY(!r.w.isRunningOnline());
    QCOMPARE(r.a.h.requests.size(), 0);
    QVERIFY(stepButton(r.w, 10)->isEnabled());
    QVERIFY(!stepButton(r.w, 8)->isEnabled());
}

QTEST_MAIN(TestPadWindow)
#include "tst_padwindow.moc"
