// The game pad unit against SDL's virtual pads: plugged in and pulled out, sticks moved
// and buttons pressed inside this process, with no device behind them.
#include "gamepad.h"
#include "jogstepprint.h"
#include "padjog.h"
#include "virtualpad.h"

#include <QtTest>

#include <memory>

namespace {

using J = jogkeys::JogStep;
constexpr int kWaitMs = 10000;

// What the signals of one pad carried, in order.
QList<QVariantList> of(const QSignalSpy &spy, int pad)
{
    QList<QVariantList> mine;
    for (const QVariantList &args : spy)
        if (args.value(0).toInt() == pad)
            mine << args;
    return mine;
}

// The jog as the window will keep it: every signal of the pad unit fed into the pad jog.
void feed(Gamepad &pads, PadJog &jog)
{
    QObject::connect(&pads, &Gamepad::padArrived, &pads,
                     [&jog](int pad, const QString &, const PadDeflections &at) {
                         jog.padArrived(pad, at);
                     });
    QObject::connect(&pads, &Gamepad::padLeft, &pads,
                     [&jog](int pad, const QString &) { jog.padLeft(pad); });
    QObject::connect(&pads, &Gamepad::deflectionChanged, &pads,
                     [&jog](int pad, PadAxis axis, double value) { jog.deflect(pad, axis, value); });
}

} // namespace

class TestGamepad : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void arrivalAndDepartureNameThePad();
    void sticksAndTriggersAreNormalised();
    void buttonsOfTheJog();
    void stickHeldThroughArrivalDoesNothing_data();
    void stickHeldThroughArrivalDoesNothing();
    void stickLearnedAfterOpeningIsHeldThroughArrival();
    void pulledOutBeforeAnnouncedGoesUnnoticed();
    void lastMovedPadJogs();

private:
    std::unique_ptr<Gamepad> m_pads;
};

void TestGamepad::init()
{
    m_pads = std::make_unique<Gamepad>();
    QVERIFY(m_pads->isAvailable());
}

void TestGamepad::cleanup()
{
    m_pads.reset();
}

void TestGamepad::arrivalAndDepartureNameThePad()
{
    QSignalSpy arrived(m_pads.get(), &Gamepad::padArrived);
    QSignalSpy left(m_pads.get(), &Gamepad::padLeft);
    auto pad = std::make_unique<VirtualPad>("Bench Pad");

    QTRY_COMPARE_WITH_TIMEOUT(of(arrived, pad->id).size(), 1, kWaitMs);
    QCOMPARE(of(arrived, pad->id).first().value(1).toString(), QStringLiteral("Bench Pad"));
    QVERIFY(m_pads->pads().contains(pad->id));
    QCOMPARE(m_pads->name(pad->id), QStringLiteral("Bench Pad"));
    // Where every stick and trigger stands comes with the arrival: all at rest.
    QCOMPARE(of(arrived, pad->id).first().value(2).value<PadDeflections>(), PadDeflections{});

    const int id = pad->id;
    pad.reset();
    QTRY_COMPARE_WITH_TIMEOUT(of(left, id).size(), 1, kWaitMs);
    QCOMPARE(of(left, id).first().value(1).toString(), QStringLiteral("Bench Pad"));
    QVERIFY(!m_pads->pads().contains(id));
    QCOMPARE(of(arrived, id).size(), 1);
}

void TestGamepad::sticksAndTriggersAreNormalised()
{
    QSignalSpy arrived(m_pads.get(), &Gamepad::padArrived);
    QSignalSpy moved(m_pads.get(), &Gamepad::deflectionChanged);
    VirtualPad pad("Axis Pad");
    QTRY_COMPARE_WITH_TIMEOUT(of(arrived, pad.id).size(), 1, kWaitMs);
    moved.clear();

    struct Case {
        SDL_GameControllerAxis sdl;
        Sint16 raw;
        PadAxis axis;
        double value;
    };
    // Right and up are positive; SDL counts down as positive.
    const Case cases[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, 32767, PadAxis::LeftX, 1.0},
        {SDL_CONTROLLER_AXIS_LEFTX, -32768, PadAxis::LeftX, -1.0},
        {SDL_CONTROLLER_AXIS_LEFTY, -32768, PadAxis::LeftY, 1.0},
        {SDL_CONTROLLER_AXIS_LEFTY, 16384, PadAxis::LeftY, -16384 / 32767.0},
        {SDL_CONTROLLER_AXIS_RIGHTY, 32767, PadAxis::RightY, -1.0},
        {SDL_CONTROLLER_AXIS_RIGHTX, -16384, PadAxis::RightX, -16384 / 32767.0},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, PadAxis::RightTrigger, 1.0},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, PadAxis::LeftTrigger, 1.0},
    };
    for (const Case &c : cases) {
        moved.clear();
        pad.axis(c.sdl, c.raw);
        QTRY_VERIFY_WITH_TIMEOUT(!of(moved, pad.id).isEmpty(), kWaitMs);
        const QVariantList args = of(moved, pad.id).last();
        QCOMPARE(args.value(1).value<PadAxis>(), c.axis);
        QVERIFY2(qAbs(args.value(2).toDouble() - c.value) < 1e-3,
                 qPrintable(QString::number(args.value(2).toDouble())));
    }
}

void TestGamepad::buttonsOfTheJog()
{
    QSignalSpy arrived(m_pads.get(), &Gamepad::padArrived);
    QSignalSpy pressed(m_pads.get(), &Gamepad::buttonPressed);
    VirtualPad pad("Button Pad");
    QTRY_COMPARE_WITH_TIMEOUT(of(arrived, pad.id).size(), 1, kWaitMs);

    const QList<QPair<SDL_GameControllerButton, PadButton>> buttons{
        {SDL_CONTROLLER_BUTTON_A, PadButton::A},
        {SDL_CONTROLLER_BUTTON_B, PadButton::B},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButton::LeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButton::RightShoulder},
        {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
    };
    for (const auto &button : buttons) {
        pressed.clear();
        // A button of no use to the jog goes by without a signal.
        pad.button(SDL_CONTROLLER_BUTTON_X, true);
        pad.button(button.first, true);
        QTRY_COMPARE_WITH_TIMEOUT(pressed.size(), 1, kWaitMs);
        QCOMPARE(pressed.first().value(0).toInt(), pad.id);
        QCOMPARE(pressed.first().value(1).value<PadButton>(), button.second);
        pad.button(button.first, false);
        pad.button(SDL_CONTROLLER_BUTTON_X, false);
    }
    // Letting go is no press; a press after it is.
    pressed.clear();
    pad.button(SDL_CONTROLLER_BUTTON_B, true);
    QTRY_COMPARE_WITH_TIMEOUT(pressed.size(), 1, kWaitMs);
    pad.button(SDL_CONTROLLER_BUTTON_B, false);
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    QTRY_COMPARE_WITH_TIMEOUT(pressed.size(), 2, kWaitMs);
    QCOMPARE(pressed.last().value(1).value<PadButton>(), PadButton::A);
}

void TestGamepad::stickHeldThroughArrivalDoesNothing_data()
{
    QTest::addColumn<int>("axis"); // SDL's
    QTest::addColumn<int>("raw");
    QTest::addColumn<PadAxis>("seen");
    QTest::addColumn<double>("deflection");
    QTest::addColumn<J>("jog");

    QTest::newRow("left stick right")
        << int(SDL_CONTROLLER_AXIS_LEFTX) << 32767 << PadAxis::LeftX << 1.0 << J{8, 0, 0};
    // The stick's second axis: the first, at rest, comes with it and must not let it jog.
    QTest::newRow("left stick down")
        << int(SDL_CONTROLLER_AXIS_LEFTY) << 32767 << PadAxis::LeftY << -1.0 << J{0, -8, 0};
    QTest::newRow("right stick up")
        << int(SDL_CONTROLLER_AXIS_RIGHTY) << -32768 << PadAxis::RightY << 1.0 << J{0, 0, 8};
}

void TestGamepad::stickHeldThroughArrivalDoesNothing()
{
    QFETCH(int, axis);
    QFETCH(int, raw);
    QFETCH(PadAxis, seen);
    QFETCH(double, deflection);
    QFETCH(J, jog);
    const auto sdl = SDL_GameControllerAxis(axis);

    PadJog pads;
    feed(*m_pads, pads);
    QSignalSpy arrived(m_pads.get(), &Gamepad::padArrived);
    QSignalSpy moved(m_pads.get(), &Gamepad::deflectionChanged);

    // Pushed before the pad unit has seen the pad at all.
    VirtualPad pad("Held Pad");
    pad.axis(sdl, Sint16(raw));
    QTRY_COMPARE_WITH_TIMEOUT(of(arrived, pad.id).size(), 1, kWaitMs);
    // The pad unit reports the stick as pushed with the arrival, and the jog moves nothing,
    // nor on anything the pad reports after it.
    QCOMPARE(of(arrived, pad.id).first().value(2).value<PadDeflections>()[int(seen)], deflection);
    QCOMPARE(pads.step(8), J{});
    pad.axis(sdl, Sint16(raw * 0.99));
    QTRY_VERIFY_WITH_TIMEOUT(!of(moved, pad.id).isEmpty(), kWaitMs);
    QCOMPARE(pads.step(8), J{});

    // Back at rest once, then pushed again: now it jogs.
    moved.clear();
    pad.axis(sdl, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!of(moved, pad.id).isEmpty(), kWaitMs);
    QCOMPARE(pads.step(8), J{});
    pad.axis(sdl, Sint16(raw));
    QTRY_COMPARE_WITH_TIMEOUT(pads.step(8), jog, kWaitMs);

    // Pulled out while pushed: the jog stops.
    pad.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(pads.step(8), J{}, kWaitMs);
}

// Several of SDL's drivers learn a pad's sticks from its own reports, after the pad has
// been opened, and SDL sends no motion for that first position: a stick pushed then is
// still one held through the arrival. The pad here is pushed between its opening and its
// announcement, which is held back long enough for the test to be sure of it.
void TestGamepad::stickLearnedAfterOpeningIsHeldThroughArrival()
{
    m_pads->setSettleTime(2000);
    PadJog pads;
    feed(*m_pads, pads);
    QSignalSpy arrived(m_pads.get(), &Gamepad::padArrived);

    VirtualPad pad("Late Pad");
    QTRY_VERIFY_WITH_TIMEOUT(SDL_GameControllerFromInstanceID(pad.id) != nullptr, kWaitMs);
    QVERIFY(of(arrived, pad.id).isEmpty());
    QVERIFY(!m_pads->pads().contains(pad.id));
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);

    QTRY_COMPARE_WITH_TIMEOUT(of(arrived, pad.id).size(), 1, kWaitMs);
    QCOMPARE(of(arrived, pad.id).first().value(2).value<PadDeflections>()[int(PadAxis::LeftY)], -1.0);
    QVERIFY(m_pads->pads().contains(pad.id));
    QCOMPARE(pads.step(8), J{});

    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    QTRY_COMPARE_WITH_TIMEOUT(pads.step(8), (J{0, -8, 0}), kWaitMs);
}

// A pad that comes and goes before it was announced is neither welcomed nor seen off.
void TestGamepad::pulledOutBeforeAnnouncedGoesUnnoticed()
{
    m_pads->setSettleTime(2000);
    QSignalSpy arrived(m_pads.get(), &Gamepad::padArrived);
    QSignalSpy left(m_pads.get(), &Gamepad::padLeft);
    auto brief = std::make_unique<VirtualPad>("Brief Pad");
    const int id = brief->id;
    QTRY_VERIFY_WITH_TIMEOUT(SDL_GameControllerFromInstanceID(id) != nullptr, kWaitMs);
    brief.reset();
    QTRY_VERIFY_WITH_TIMEOUT(SDL_GameControllerFromInstanceID(id) == nullptr, kWaitMs);

    // A pad plugged in after it is announced as usual, and the brief one never is.
    m_pads->setSettleTime(Gamepad::kSettleMs);
    VirtualPad next("Next Pad");
    QTRY_COMPARE_WITH_TIMEOUT(of(arrived, next.id).size(), 1, kWaitMs);
    QCOMPARE(of(arrived, id).size(), 0);
    QCOMPARE(of(left, id).size(), 0);
}

void TestGamepad::lastMovedPadJogs()
{
    PadJog jog;
    feed(*m_pads, jog);
    QSignalSpy arrived(m_pads.get(), &Gamepad::padArrived);
    VirtualPad first("First Pad");
    VirtualPad second("Second Pad");
    QTRY_COMPARE_WITH_TIMEOUT(of(arrived, first.id).size() + of(arrived, second.id).size(), 2,
                              kWaitMs);

    first.axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    QTRY_COMPARE_WITH_TIMEOUT(jog.step(8), (J{0, 8, 0}), kWaitMs);
    QCOMPARE(jog.activePad(), first.id);

    // The second pad moves while the first still holds its stick: the second jogs.
    second.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    QTRY_COMPARE_WITH_TIMEOUT(jog.step(8), (J{0, 0, -8}), kWaitMs);
    QCOMPARE(jog.activePad(), second.id);

    // The second pad pulled out: nothing jogs until a pad moves again.
    second.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(jog.activePad(), -1, kWaitMs);
    QCOMPARE(jog.step(8), J{});
    first.axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    QTRY_COMPARE_WITH_TIMEOUT(jog.step(8), (J{0, -8, 0}), kWaitMs);
}

QTEST_GUILESS_MAIN(TestGamepad)
#include "tst_gamepad.moc"
