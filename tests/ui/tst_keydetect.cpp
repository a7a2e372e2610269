// When a record of the pressed-key table counts as held.
#include "keydetect.h"

#include <QDateTime>
#include <QtTest>

#include <optional>

using OptMs = std::optional<qint64>;
// The two optional times of a KeyDetect record are set by hand, and its answer is checked at a
// chosen moment and then against the clock. An empty time means that the event has not happened.
// isPressedAt takes the moment as an argument, so the 100 ms for which a released key still counts
// as held can be tested to the millisecond. The metatype is declared because addColumn and QFETCH
// carry OptMs values.
Q_DECLARE_METATYPE(OptMs)

class TestKeyDetect : public QObject
{
    Q_OBJECT
private slots:
    void isPressedAt_data();
    void isPressedAt();
    void isPressedNow();
    void keyTextIsUpperCase();
};

void TestKeyDetect::isPressedAt_data()
{
    QTest::addColumn<OptMs>("pressed");
    QTest::addColumn<OptMs>("released");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<bool>("held");

    // Any fixed moment would do, since the rows use differences from it; in milliseconds it needs
    // 64 bits.
    const qint64 t = 1'700'000'000'000;
    QTest::newRow("never pressed") << OptMs() << OptMs() << t << false;
    QTest::newRow("released, never pressed") << OptMs() << OptMs(t - 500) << t << false;
    QTest::newRow("pressed, never released") << OptMs(t - 60'000) << OptMs() << t << true;
    QTest::newRow("pressed after the release") << OptMs(t - 10) << OptMs(t - 500) << t << true;
    // The release is 500 ms old, well past the limit, so the equal times alone make this true.
    QTest::newRow("pressed in the same ms as released") << OptMs(t - 500) << OptMs(t - 500) << t
                                                        << true;
    QTest::newRow("released 1 ms ago") << OptMs(t - 500) << OptMs(t - 1) << t << true;
    QTest::newRow("released 100 ms ago") << OptMs(t - 500) << OptMs(t - 100) << t << true;
    // With the row above this pins the limit: 100 ms is still held, 101 ms is not.
    QTest::newRow("released 101 ms ago") << OptMs(t - 500) << OptMs(t - 101) << t << false;
    QTest::newRow("released long ago") << OptMs(t - 90'000) << OptMs(t - 60'000) << t << false;
}

void TestKeyDetect::isPressedAt()
{
    QFETCH(OptMs, pressed);
    QFETCH(OptMs, released);
    QFETCH(qint64, now);
    QFETCH(bool, held);

    KeyDetect record(QStringLiteral("W"));
    record.keyPressedTime = pressed;
    record.keyReleaseTime = released;
    QCOMPARE(record.isPressedAt(now), held);
}

// Against the wall clock, with times far enough apart that the test's own pace cannot matter.
void TestKeyDetect::isPressedNow()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    KeyDetect record(QStringLiteral("Q"));
    record.keyPressedTime = now - 20'000;
    QVERIFY(record.isPressed());
    record.keyReleaseTime = now - 10'000;
    QVERIFY(!record.isPressed());
    // A newer press outweighs the old release time, which need not be cleared.
    record.keyPressedTime = now - 5'000;
    QVERIFY(record.isPressed());
}

// The constructor turns "a" into "A" and leaves both times empty, so a new record does not count
// as held.
void TestKeyDetect::keyTextIsUpperCase()
{
    QCOMPARE(KeyDetect(QStringLiteral("a")).keyText, QStringLiteral("A"));
    KeyDetect fresh(QStringLiteral("E"));
    QVERIFY(!fresh.keyPressedTime);
    QVERIFY(!fresh.keyReleaseTime);
    QVERIFY(!fresh.isPressed());
}

QTEST_APPLESS_MAIN(TestKeyDetect)
#include "tst_keydetect.moc"
