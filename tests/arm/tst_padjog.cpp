// The pad jog: the step each tick takes from the pads' sticks and triggers.
#include "jogstepprint.h"
#include "padjog.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

using J = jogkeys::JogStep;

// A pad that arrived with every stick and trigger at rest.
void arriveAtRest(PadJog &jog, int pad)
{
    jog.padArrived(pad, PadDeflections{});
}

// A pad's sticks and triggers with `axis` at `value` and the rest at rest.
PadDeflections pushed(PadAxis axis, double value)
{
    PadDeflections at{};
    at[static_cast<int>(axis)] = value;
    return at;
}

} // namespace

class TestPadJog : public QObject
{
    Q_OBJECT
private slots:
    void axisStep_data();
    void axisStep();
    void stepFromSticks_data();
    void stepFromSticks();
    void stickHeldThroughArrivalDoesNothing();
    void eachControlHeldThroughArrival_data();
    void eachControlHeldThroughArrival();
    void stopNeedsTheStickBackAtRest();
    void lastMovedPadJogs();
    void departureStops();
    void shiftStep_data();
    void shiftStep();
};

void TestPadJog::axisStep_data()
{
    QTest::addColumn<double>("deflection");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("step");

    QTest::newRow("at rest") << 0.0 << 8 << 0;
    QTest::newRow("drift inside the dead zone") << 0.1 << 8 << 0;
    QTest::newRow("the dead zone's edge") << 0.15 << 10 << 0;
    QTest::newRow("the dead zone's edge, down") << -0.15 << 10 << 0;
    QTest::newRow("just past it: at least 1 mm") << 0.16 << 10 << 1;
    QTest::newRow("just past it, down") << -0.16 << 2 << -1;
    QTest::newRow("half way past the dead zone") << 0.575 << 8 << 4;
    QTest::newRow("half way, down, 10 mm") << -0.575 << 10 << -5;
    QTest::newRow("three quarters, 2 mm") << 0.7875 << 2 << 2;
    QTest::newRow("a quarter, 2 mm: still 1") << 0.3625 << 2 << 1;
    QTest::newRow("full travel") << 1.0 << 8 << 8;
    QTest::newRow("full travel down") << -1.0 << 10 << -10;
    QTest::newRow("beyond full travel") << 1.5 << 6 << 6;
    QTest::newRow("no number") << std::numeric_limits<double>::quiet_NaN() << 8 << 0;
}

void TestPadJog::axisStep()
{
    QFETCH(double, deflection);
    QFETCH(int, chosen);
    QFETCH(int, step);
    QCOMPARE(PadJog::axisStep(deflection, chosen), step);
}

void TestPadJog::stepFromSticks_data()
{
    QTest::addColumn<double>("leftX");
    QTest::addColumn<double>("leftY");
    QTest::addColumn<double>("rightX");
    QTest::addColumn<double>("rightY");
    QTest::addColumn<double>("leftTrigger");
    QTest::addColumn<double>("rightTrigger");
    QTest::addColumn<J>("jog");

    QTest::newRow("at rest") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << J{0, 0, 0};
    QTest::newRow("left stick right") << 1.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << J{8, 0, 0};
    QTest::newRow("left stick up") << 0.0 << 1.0 << 0.0 << 0.0 << 0.0 << 0.0 << J{0, 8, 0};
    QTest::newRow("left stick down-left, half")
        << -0.575 << -0.575 << 0.0 << 0.0 << 0.0 << 0.0 << J{-4, -4, 0};
    QTest::newRow("diagonal with one axis in the dead zone")
        << 1.0 << 0.1 << 0.0 << 0.0 << 0.0 << 0.0 << J{8, 0, 0};
    QTest::newRow("right stick up") << 0.0 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0 << J{0, 0, 8};
    QTest::newRow("right stick down") << 0.0 << 0.0 << 0.0 << -1.0 << 0.0 << 0.0 << J{0, 0, -8};
    QTest::newRow("right stick sideways moves nothing")
        << 0.0 << 0.0 << 1.0 << 0.0 << 0.0 << 0.0 << J{0, 0, 0};
    QTest::newRow("right trigger raises") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 1.0 << J{0, 0, 8};
    QTest::newRow("left trigger lowers, half")
        << 0.0 << 0.0 << 0.0 << 0.0 << 0.575 << 0.0 << J{0, 0, -4};
    QTest::newRow("both triggers cancel") << 0.0 << 0.0 << 0.0 << 0.0 << 1.0 << 1.0 << J{0, 0, 0};
    QTest::newRow("the right stick wins over the triggers")
        << 0.0 << 0.0 << 0.0 << -1.0 << 0.0 << 1.0 << J{0, 0, -8};
    QTest::newRow("all three axes") << 1.0 << -1.0 << 0.0 << 0.0 << 0.0 << 1.0 << J{8, -8, 8};
}

void TestPadJog::stepFromSticks()
{
    QFETCH(double, leftX);
    QFETCH(double, leftY);
    QFETCH(double, rightX);
    QFETCH(double, rightY);
    QFETCH(double, leftTrigger);
    QFETCH(double, rightTrigger);
    QFETCH(J, jog);

    PadJog pads;
    arriveAtRest(pads, 3);
    pads.deflect(3, PadAxis::LeftX, leftX);
    pads.deflect(3, PadAxis::LeftY, leftY);
    pads.deflect(3, PadAxis::RightX, rightX);
    pads.deflect(3, PadAxis::RightY, rightY);
    pads.deflect(3, PadAxis::LeftTrigger, leftTrigger);
    pads.deflect(3, PadAxis::RightTrigger, rightTrigger);
    QCOMPARE(pads.step(8), jog);
}

void TestPadJog::stickHeldThroughArrivalDoesNothing()
{
    PadJog pads;
    // The left stick is pushed right as the pad arrives; the rest is at rest.
    pads.padArrived(1, pushed(PadAxis::LeftX, 1.0));
    QCOMPARE(pads.step(8), J{});

    // Swinging round to up without passing the centre is still the same push.
    pads.deflect(1, PadAxis::LeftY, 0.9);
    pads.deflect(1, PadAxis::LeftX, 0.1);
    QCOMPARE(pads.step(8), J{});
    // The other stick, seen at rest on arrival, jogs meanwhile.
    pads.deflect(1, PadAxis::RightY, 1.0);
    QCOMPARE(pads.step(8), (J{0, 0, 8}));
    pads.deflect(1, PadAxis::RightY, 0.0);

    // Back at rest once, and the next push counts.
    pads.deflect(1, PadAxis::LeftY, 0.05);
    QCOMPARE(pads.step(8), J{});
    pads.deflect(1, PadAxis::LeftX, -1.0);
    QCOMPARE(pads.step(8), (J{-8, 0, 0}));

    // A trigger held through arrival, likewise.
    pads.padArrived(2, pushed(PadAxis::RightTrigger, 1.0));
    pads.deflect(2, PadAxis::RightTrigger, 0.98);
    QCOMPARE(pads.activePad(), 1);
    QCOMPARE(pads.step(8), (J{-8, 0, 0}));
    pads.deflect(2, PadAxis::RightTrigger, 0.0);
    pads.deflect(2, PadAxis::RightTrigger, 1.0);
    QCOMPARE(pads.activePad(), 2);
    QCOMPARE(pads.step(8), (J{0, 0, 8}));
}

void TestPadJog::eachControlHeldThroughArrival_data()
{
    QTest::addColumn<int>("axis");
    QTest::addColumn<double>("value");
    QTest::addColumn<J>("jog");

    QTest::newRow("left stick right") << int(PadAxis::LeftX) << 1.0 << J{8, 0, 0};
    // A stick's second axis: its first, at rest, must not let the stick jog.
    QTest::newRow("left stick down") << int(PadAxis::LeftY) << -1.0 << J{0, -8, 0};
    QTest::newRow("right stick up") << int(PadAxis::RightY) << 1.0 << J{0, 0, 8};
    QTest::newRow("left trigger, just beyond the dead zone") << int(PadAxis::LeftTrigger) << 0.2
                                                             << J{0, 0, -1};
}

// Whatever is held as the pad arrives moves nothing, however it moves on, until it has
// been back at rest; then its push jogs.
void TestPadJog::eachControlHeldThroughArrival()
{
    QFETCH(int, axis);
    QFETCH(double, value);
    QFETCH(J, jog);
    const PadAxis held = PadAxis(axis);

    PadJog pads;
    pads.padArrived(1, pushed(held, value));
    QCOMPARE(pads.step(8), J{});
    pads.deflect(1, held, value * 0.99);
    QCOMPARE(pads.step(8), J{});
    QCOMPARE(pads.activePad(), -1);

    pads.deflect(1, held, 0.0);
    pads.deflect(1, held, value);
    QCOMPARE(pads.step(8), jog);
}

void TestPadJog::stopNeedsTheStickBackAtRest()
{
    PadJog pads;
    arriveAtRest(pads, 1);
    pads.deflect(1, PadAxis::LeftY, 1.0);
    QCOMPARE(pads.step(6), (J{0, 6, 0}));

    pads.stop();
    QCOMPARE(pads.step(6), J{});
    QCOMPARE(pads.activePad(), -1);
    // Still held, still moving a little: nothing.
    pads.deflect(1, PadAxis::LeftY, 0.95);
    QCOMPARE(pads.step(6), J{});
    // A stick that was at rest at the stop jogs at its first push.
    pads.deflect(1, PadAxis::RightY, -1.0);
    QCOMPARE(pads.step(6), (J{0, 0, -6}));
    pads.deflect(1, PadAxis::LeftY, 0.0);
    pads.deflect(1, PadAxis::LeftY, 1.0);
    QCOMPARE(pads.step(6), (J{0, 6, -6}));
}

void TestPadJog::lastMovedPadJogs()
{
    PadJog pads;
    arriveAtRest(pads, 1);
    arriveAtRest(pads, 2);
    pads.deflect(1, PadAxis::LeftX, 1.0);
    QCOMPARE(pads.activePad(), 1);
    QCOMPARE(pads.step(8), (J{8, 0, 0}));

    // The second pad moves: it alone jogs, though the first still holds its stick.
    pads.deflect(2, PadAxis::LeftY, -1.0);
    QCOMPARE(pads.activePad(), 2);
    QCOMPARE(pads.step(8), (J{0, -8, 0}));
    // Coming back to rest hands nothing back to the first pad.
    pads.deflect(2, PadAxis::LeftY, 0.0);
    QCOMPARE(pads.step(8), J{});
    // Drift inside the dead zone does not take over either.
    pads.deflect(1, PadAxis::LeftX, 0.0);
    pads.deflect(1, PadAxis::LeftY, 0.1);
    QCOMPARE(pads.activePad(), 2);
    pads.deflect(1, PadAxis::LeftX, 0.9);
    QCOMPARE(pads.activePad(), 1);
    QCOMPARE(pads.step(8), (J{7, 0, 0}));
}

void TestPadJog::departureStops()
{
    PadJog pads;
    arriveAtRest(pads, 4);
    arriveAtRest(pads, 5);
    pads.deflect(4, PadAxis::LeftX, -1.0);
    pads.deflect(5, PadAxis::RightTrigger, 1.0);
    QCOMPARE(pads.step(4), (J{0, 0, 4}));
    pads.padLeft(5);
    // The pad left holding its trigger; the other pad's stick was overtaken, so nothing
    // moves until a pad moves again.
    QCOMPARE(pads.activePad(), -1);
    QCOMPARE(pads.step(4), J{});
    pads.padLeft(4);
    pads.deflect(4, PadAxis::LeftX, -1.0); // a late report of a pad gone: unknown, so held
    QCOMPARE(pads.step(4), J{});
}

void TestPadJog::shiftStep_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("shifted");
    QTest::newRow("8 up") << 8 << 1 << 10;
    QTest::newRow("8 down") << 8 << -1 << 6;
    QTest::newRow("10 up stays") << 10 << 1 << 10;
    QTest::newRow("2 down stays") << 2 << -1 << 2;
    QTest::newRow("2 up") << 2 << 1 << 4;
}

void TestPadJog::shiftStep()
{
    QFETCH(int, step);
    QFETCH(int, direction);
    QFETCH(int, shifted);
    QCOMPARE(PadJog::shiftStep(step, direction), shifted);
}

QTEST_APPLESS_MAIN(TestPadJog)
#include "tst_padjog.moc"
