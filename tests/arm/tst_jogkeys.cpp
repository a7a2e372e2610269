// The keyboard jog mapping: which step each axis gets for the keys held.
#include "jogkeys.h"
#include "jogstate.h"
#include "jogstepprint.h"

#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// Feeds tables of held keys, key names and signed steps to the jogkeys functions and to JogState,
// and compares the results field by field. A slot ending in _data builds rows that Qt Test hands
// one at a time to the slot without the suffix, where QFETCH finds a value by column name and
// type, so both must agree. The mapping tests are plain calls without state. The last test starts
// a second thread inside a send callback to check that storing and sending exclude each other.
class TestJogKeys : public QObject
{
    Q_OBJECT
private slots:
    void mapKeys_data();
    void mapKeys();
    void jogKeysAndOpposites_data();
    void jogKeysAndOpposites();
    void jogStateHoldsThreeSignedSteps_data();
    void jogStateHoldsThreeSignedSteps();
    void aStepStoredDuringASendWaitsForIt_data();
    void aStepStoredDuringASendWaitsForIt();
};

void TestJogKeys::mapKeys_data()
{
    using J = jogkeys::JogStep;
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<int>("step");
    QTest::addColumn<J>("mouse"); // what the pad or a Z button holds
    QTest::addColumn<J>("jog");

    const J none{0, 0, 0};
    QTest::newRow("nothing") << QStringList{} << 8 << none << J{0, 0, 0};
    QTest::newRow("W") << QStringList{"W"} << 8 << none << J{0, 8, 0};
    // The step column stays positive and the key supplies the sign: S with 4 gives Y -4.
    QTest::newRow("S") << QStringList{"S"} << 4 << none << J{0, -4, 0};
    QTest::newRow("A") << QStringList{"A"} << 8 << none << J{-8, 0, 0};
    QTest::newRow("D") << QStringList{"D"} << 10 << none << J{10, 0, 0};
    // X and Y never jog together from keys: with W and A held at step 8 the result is {-8, 0, 0},
    // not {-8, 8, 0}. Z is independent, so adding Q gives {-8, 0, 8}.
    QTest::newRow("W with A: X alone") << QStringList{"W", "A"} << 8 << none << J{-8, 0, 0};
    QTest::newRow("A with W: order does not matter") << QStringList{"A", "W"} << 8 << none << J{-8, 0, 0};
    QTest::newRow("W with D: X alone") << QStringList{"W", "D"} << 6 << none << J{6, 0, 0};
    QTest::newRow("S with A: X alone") << QStringList{"S", "A"} << 8 << none << J{-8, 0, 0};
    QTest::newRow("S with D: X alone") << QStringList{"S", "D"} << 2 << none << J{2, 0, 0};
    QTest::newRow("Q") << QStringList{"Q"} << 8 << none << J{0, 0, 8};
    QTest::newRow("E") << QStringList{"E"} << 8 << none << J{0, 0, -8};
    QTest::newRow("W and Q") << QStringList{"W", "Q"} << 8 << none << J{0, 8, 8};
    QTest::newRow("D and E") << QStringList{"D", "E"} << 4 << none << J{4, 0, -4};
    QTest::newRow("W, A and Q") << QStringList{"W", "A", "Q"} << 8 << none << J{-8, 0, 8};
    QTest::newRow("keys that do not jog") << QStringList{"X", "1"} << 8 << none << J{0, 0, 0};
    // With the mouse holding a button, an axis no key drives keeps the mouse's step.
    QTest::newRow("only the mouse") << QStringList{} << 8 << J{0, 0, 8} << J{0, 0, 8};
    QTest::newRow("Z- held, W") << QStringList{"W"} << 8 << J{0, 0, -8} << J{0, 8, -8};
    QTest::newRow("Z- held, Q wins Z") << QStringList{"Q"} << 8 << J{0, 0, -8} << J{0, 0, 8};
    QTest::newRow("X+ held, Q") << QStringList{"Q"} << 8 << J{8, 0, 0} << J{8, 0, 8};
    QTest::newRow("X+ held, A wins the plane") << QStringList{"A"} << 8 << J{8, 0, 0} << J{-8, 0, 0};
    // The keys claim X and Y as one unit. W drives only Y, yet the mouse's X of 8 is dropped too;
    // keeping it would give the diagonal {8, 8, 0}.
    QTest::newRow("X+ held, W takes the plane") << QStringList{"W"} << 8 << J{8, 0, 0} << J{0, 8, 0};
    QTest::newRow("Y- held, E") << QStringList{"E"} << 6 << J{0, -6, 0} << J{0, -6, -6};
}

void TestJogKeys::mapKeys()
{
    QFETCH(QStringList, held);
    QFETCH(int, step);
    QFETCH(jogkeys::JogStep, mouse);
    QFETCH(jogkeys::JogStep, jog);
    QCOMPARE(jogkeys::mapKeys(held, step, mouse), jog);
}

void TestJogKeys::jogKeysAndOpposites_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("jogs");
    QTest::addColumn<QString>("opposite");

    QTest::newRow("W") << "W" << true << "S";
    QTest::newRow("S") << "S" << true << "W";
    QTest::newRow("A") << "A" << true << "D";
    QTest::newRow("D") << "D" << true << "A";
    QTest::newRow("Q") << "Q" << true << "E";
    QTest::newRow("E") << "E" << true << "Q";
    QTest::newRow("X") << "X" << false << "";
    QTest::newRow("lower case is not a key text") << "w" << false << "";
    QTest::newRow("empty") << "" << false << "";
}

void TestJogKeys::jogKeysAndOpposites()
{
    QFETCH(QString, key);
    QFETCH(bool, jogs);
    QFETCH(QString, opposite);
    QCOMPARE(jogkeys::isJogKey(key), jogs);
    QCOMPARE(jogkeys::oppositeKey(key), opposite);
}

void TestJogKeys::jogStateHoldsThreeSignedSteps_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("z");
    QTest::newRow("idle") << 0 << 0 << 0;
    QTest::newRow("X- with Z+") << -10 << 0 << 10;
    QTest::newRow("Y+") << 0 << 8 << 0;
    QTest::newRow("all negative") << -2 << -4 << -6;
    // -128 and 127 are the limits of a signed byte, and -1 has all its bits set, so a lost sign or
    // a value spilling into the next axis would show here.
    QTest::newRow("byte ends") << -128 << 127 << -1;
}

void TestJogKeys::jogStateHoldsThreeSignedSteps()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, z);
    JogState state;
    // Other values go in first, so that the idle row proves that zeros are really stored and not
    // just left from construction.
    state.store(7, 7, 7);
    state.store(x, y, z);
    QCOMPARE(state.load(), (jogkeys::JogStep{x, y, z}));
    // What the tick repeats: nothing while idle, else the three steps from one reading.
    const std::optional<jogkeys::JogStep> held = state.held();
    QCOMPARE(held.has_value(), x != 0 || y != 0 || z != 0);
    if (held)
        QCOMPARE(*held, (jogkeys::JogStep{x, y, z}));
}

void TestJogKeys::aStepStoredDuringASendWaitsForIt_data()
{
    QTest::addColumn<bool>("tick");
    QTest::newRow("the tick's repeat") << true;
    QTest::newRow("a press's first frame") << false;
}

// A key pressed while a frame of the step before is being sent: the new step is stored only
// once that frame has gone, so the older step never follows the newer one on the line.
void TestJogKeys::aStepStoredDuringASendWaitsForIt()
{
    QFETCH(bool, tick);
    JogState state;
    state.store(8, 0, 0);

    std::mutex mutex;
    std::condition_variable changed;
    bool stored = false;
    bool storedDuringSend = false;
    QList<jogkeys::JogStep> sent;
    std::thread press;
    // Runs inside sendHeld or sendCurrent, so the store it starts on the other thread falls in the
    // middle of a send. The step is recorded after the wait, still within the same send.
    auto send = [&](const jogkeys::JogStep &step) {
        press = std::thread([&] {
            state.store(8, 0, 8);
            std::lock_guard<std::mutex> lock(mutex);
            stored = true;
            changed.notify_all();
        });
        // A store that does not wait for the send is done well within this time.
        std::unique_lock<std::mutex> lock(mutex);
        // Waiting releases the mutex, which lets the press thread set the flag. The predicate
        // covers a notification sent before the wait began. When store blocks as it should, the
        // full 200 ms pass and the result is false.
        storedDuringSend = changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return stored; });
        sent << step;
    };
    if (tick)
        state.sendHeld(send);
    else
        state.sendCurrent(send);
    // Joined only after the send has returned: a join inside the callback would deadlock, since
    // store is waiting for that send to end. It also has to precede the checks, because a failing
    // QVERIFY returns at once and destroying a joinable thread terminates the program.
    press.join();

    QVERIFY(!storedDuringSend);
    QCOMPARE(sent, (QList<jogkeys::JogStep>{{8, 0, 0}}));
    // The delayed store is held back, not lost: Z is 8 once the thread has finished.
    QCOMPARE(state.load(), (jogkeys::JogStep{8, 0, 8}));
}

QTEST_APPLESS_MAIN(TestJogKeys)
#include "tst_jogkeys.moc"
