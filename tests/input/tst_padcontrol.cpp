// What the pads ask of the jog and the window: the step for the tick, which stops when the
// window takes the jog away or the jog is stopped, and the buttons as requests.
#include "jogstepprint.h"
#include "padcontrol.h"

#include <QtTest>

namespace {

using J = jogkeys::JogStep;

void arriveAtRest(PadControl &control, int pad, const QString &name)
{
    control.padArrived(pad, name, PadDeflections{});
}

} // namespace

class TestPadControl : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<jogkeys::JogStep>(); }
    void jogsOnlyWhileAllowed();
    void everyStopEndsTheJog_data();
    void everyStopEndsTheJog();
    void chosenStepScalesTheJog();
    void buttonsAreRequests();
    void arrivalAndDepartureAreNoticed();
};

void TestPadControl::jogsOnlyWhileAllowed()
{
    PadControl control;
    QSignalSpy changed(&control, &PadControl::jogChanged);
    arriveAtRest(control, 1, QStringLiteral("Pad"));
    // Not allowed (the first tab, or the window inactive): a push moves nothing.
    control.deflect(1, PadAxis::LeftX, 1.0);
    QCOMPARE(control.step(), J{});
    QCOMPARE(changed.size(), 0);
    // Allowed while the stick is still held: still nothing until it comes back to rest.
    control.setJogAllowed(true);
    control.deflect(1, PadAxis::LeftX, 0.95);
    QCOMPARE(control.step(), J{});
    control.deflect(1, PadAxis::LeftX, 0.0);
    control.deflect(1, PadAxis::LeftX, 1.0);
    QCOMPARE(control.step(), (J{8, 0, 0}));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.last().value(0).value<J>(), (J{8, 0, 0}));
    // The same step again is no change.
    control.deflect(1, PadAxis::LeftY, 0.05);
    QCOMPARE(changed.size(), 1);
    // Back at rest: the jog ends.
    control.deflect(1, PadAxis::LeftX, 0.1);
    QCOMPARE(control.step(), J{});
    QCOMPARE(changed.last().value(0).value<J>(), J{});
}

void TestPadControl::everyStopEndsTheJog_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("the window loses the focus or the tab changes") << 0;
    QTest::newRow("a stop or a closed port") << 1;
    QTest::newRow("B") << 2;
    QTest::newRow("the pad is unplugged") << 3;
}

void TestPadControl::everyStopEndsTheJog()
{
    QFETCH(int, how);
    PadControl control;
    control.setJogAllowed(true);
    arriveAtRest(control, 7, QStringLiteral("Pad"));
    control.deflect(7, PadAxis::RightY, -1.0);
    QCOMPARE(control.step(), (J{0, 0, -8}));

    QSignalSpy changed(&control, &PadControl::jogChanged);
    switch (how) {
    case 0: control.setJogAllowed(false); break;
    case 1: control.stop(); break;
    case 2: control.press(7, PadButton::B); break;
    case 3: control.padLeft(7, QStringLiteral("Pad")); break;
    }
    // At once, not at some later event: the next tick finds nothing to send.
    QCOMPARE(control.step(), J{});
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().value(0).value<J>(), J{});

    // The stick still held, moving a little: nothing.
    control.setJogAllowed(true);
    control.deflect(7, PadAxis::RightY, -0.9);
    QCOMPARE(control.step(), J{});
}

void TestPadControl::chosenStepScalesTheJog()
{
    PadControl control;
    control.setJogAllowed(true);
    arriveAtRest(control, 2, QStringLiteral("Pad"));
    control.deflect(2, PadAxis::LeftY, 1.0);
    QCOMPARE(control.step(), (J{0, 8, 0}));
    // A new step size holds at once for a stick held.
    control.setChosenStep(4);
    QCOMPARE(control.step(), (J{0, 4, 0}));
    control.deflect(2, PadAxis::LeftY, 0.575);
    QCOMPARE(control.step(), (J{0, 2, 0}));
}

void TestPadControl::buttonsAreRequests()
{
    PadControl control;
    QSignalSpy add(&control, &PadControl::addFrameRequested);
    QSignalSpy stop(&control, &PadControl::stopRequested);
    QSignalSpy shift(&control, &PadControl::stepShiftRequested);
    QSignalSpy run(&control, &PadControl::runToggleRequested);
    // Buttons act whether or not the pads may jog: B stops on the first tab too.
    control.press(1, PadButton::A);
    control.press(1, PadButton::B);
    control.press(1, PadButton::RightShoulder);
    control.press(1, PadButton::LeftShoulder);
    control.press(1, PadButton::Start);
    QCOMPARE(add.size(), 1);
    QCOMPARE(stop.size(), 1);
    QCOMPARE(run.size(), 1);
    QCOMPARE(shift.size(), 2);
    QCOMPARE(shift.at(0).value(0).toInt(), 1);
    QCOMPARE(shift.at(1).value(0).toInt(), -1);
}

void TestPadControl::arrivalAndDepartureAreNoticed()
{
    PadControl control;
    QSignalSpy connected(&control, &PadControl::padConnected);
    QSignalSpy disconnected(&control, &PadControl::padDisconnected);
    control.padArrived(3, QStringLiteral("Wireless Pad"), PadDeflections{});
    control.padLeft(3, QStringLiteral("Wireless Pad"));
    QCOMPARE(connected.size(), 1);
    QCOMPARE(connected.first().value(0).toString(), QStringLiteral("Wireless Pad"));
    QCOMPARE(disconnected.size(), 1);
    QCOMPARE(disconnected.first().value(0).toString(), QStringLiteral("Wireless Pad"));
}

QTEST_GUILESS_MAIN(TestPadControl)
#include "tst_padcontrol.moc"
