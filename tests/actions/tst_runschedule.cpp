// When the frames of an online run fall due, for every duration a frame may hold.
#include "runschedule.h"

#include <QtTest>

#include <limits>

using runschedule::Clock;
using std::chrono::hours;
using std::chrono::milliseconds;

namespace {

constexpr qint64 kLongest = std::numeric_limits<qint64>::max();
const Clock::time_point kEnd = Clock::time_point::max();
// A pass that begins after a day of uptime.
const Clock::time_point kStart{hours(24)};

} // namespace

class TestRunSchedule : public QObject
{
    Q_OBJECT
private slots:
    void after_data();
    void after();
    void aPassPastTheClocksEndStaysThere();
    void speedOverride_data();
    void speedOverride();
    void scaledFramesAddUpWithoutDrift();
};

void TestRunSchedule::after_data()
{
    QTest::addColumn<qint64>("startNs"); // since the clock's epoch
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<qint64>("dueNs"); // -1: the clock's last moment

    const qint64 start = std::chrono::duration_cast<std::chrono::nanoseconds>(kStart.time_since_epoch()).count();
    const qint64 end = kEnd.time_since_epoch().count();
    const qint64 roomMs = (end - start) / 1000000;

    QTest::newRow("a second") << start << qint64(1000) << start + 1000000000;
    QTest::newRow("none") << start << qint64(0) << start;
    QTest::newRow("negative counts as none") << start << qint64(-5) << start;
    QTest::newRow("the longest a command carries") << start << qint64(65535) << start + 65535000000;
    QTest::newRow("the longest the table takes") << start << qint64(3000000) << start + 3000000000000;
    QTest::newRow("the last whole millisecond before the end")
        << start << roomMs << start + roomMs * 1000000;
    QTest::newRow("one millisecond past the end") << start << roomMs + 1 << qint64(-1);
    QTest::newRow("longer than the clock counts") << start << qint64(10000000000000) << qint64(-1);
    QTest::newRow("2^63 - 1") << start << kLongest << qint64(-1);
    QTest::newRow("from the end") << end << qint64(1) << qint64(-1);
    QTest::newRow("none from the end") << end << qint64(0) << qint64(-1);
}

void TestRunSchedule::after()
{
    QFETCH(qint64, startNs);
    QFETCH(qint64, durationMs);
    QFETCH(qint64, dueNs);
    const Clock::time_point start{Clock::duration(startNs)};
    const Clock::time_point expected = dueNs < 0 ? kEnd : Clock::time_point{Clock::duration(dueNs)};
    QCOMPARE(runschedule::after(start, durationMs).time_since_epoch().count(),
             expected.time_since_epoch().count());
}

// Once a frame has taken the pass to the clock's end, the frames after it stay there too:
// a pass never comes back from the end to play on at once.
void TestRunSchedule::aPassPastTheClocksEndStaysThere()
{
    Clock::time_point due = kStart;
    for (qint64 duration : {qint64(1000), kLongest, qint64(50), kLongest, qint64(0)}) {
        const Clock::time_point next = runschedule::after(due, duration);
        QVERIFY(next >= due);
        due = next;
    }
    QVERIFY(due == kEnd);
}

void TestRunSchedule::speedOverride_data()
{
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<int>("speed");
    QTest::addColumn<qint64>("lasts");   // how long the frame is played
    QTest::addColumn<qint64>("carries"); // the move time its command carries

    QTest::newRow("own pace") << qint64(1000) << 100 << qint64(1000) << qint64(1000);
    QTest::newRow("half speed") << qint64(1000) << 50 << qint64(2000) << qint64(2000);
    QTest::newRow("twice as fast") << qint64(1000) << 200 << qint64(500) << qint64(500);
    QTest::newRow("fastest") << qint64(1000) << 400 << qint64(250) << qint64(250);
    QTest::newRow("slowest") << qint64(1000) << 10 << qint64(10000) << qint64(10000);
    QTest::newRow("rounded down") << qint64(20) << 300 << qint64(7) << qint64(7);    // 6.67
    QTest::newRow("rounded up") << qint64(1) << 300 << qint64(0) << qint64(0);       // 0.33
    QTest::newRow("a half rounds up") << qint64(2) << 400 << qint64(1) << qint64(1); // 0.5
    QTest::newRow("thirds") << qint64(1000) << 30 << qint64(3333) << qint64(3333);
    QTest::newRow("two thirds") << qint64(1001) << 30 << qint64(3337) << qint64(3337); // 3336.67
    QTest::newRow("none") << qint64(0) << 50 << qint64(0) << qint64(0);
    // Slowed past what a command carries: the move is capped, the wait is not.
    QTest::newRow("capped at the longest move") << qint64(40000) << 50 << qint64(80000) << qint64(65535);
    QTest::newRow("fast enough to fit") << qint64(100000) << 200 << qint64(50000) << qint64(50000);
    // At the frame's own pace nothing changes: a frame too long for a command stays so.
    QTest::newRow("too long at own pace") << qint64(70000) << 100 << qint64(70000) << qint64(70000);
    QTest::newRow("2^63 - 1 slowed") << kLongest << 10 << kLongest << qint64(65535);
    QTest::newRow("2^63 - 1 hastened") << kLongest << 400 << kLongest / 4 + 1 << qint64(65535);
    QTest::newRow("just scalable") << kLongest / 10 << 10 << kLongest / 10 * 10 << qint64(65535);
}

void TestRunSchedule::speedOverride()
{
    QFETCH(qint64, durationMs);
    QFETCH(int, speed);
    QFETCH(qint64, lasts);
    QFETCH(qint64, carries);
    QCOMPARE(runschedule::scaled(durationMs, speed), lasts);
    QCOMPARE(runschedule::moveTime(durationMs, speed), carries);
}

// A speed changed between frames: each frame falls due after the scaled durations of all
// before it, exactly, however long the pass.
void TestRunSchedule::scaledFramesAddUpWithoutDrift()
{
    Clock::time_point due = kStart;
    qint64 expectedMs = 0;
    for (int i = 0; i < 10000; ++i) {
        const int speed = (i / 1000 % 2 == 0) ? 300 : 70;
        due = runschedule::after(due, runschedule::scaled(20, speed));
        expectedMs += speed == 300 ? 7 : 29; // 6.67 and 28.57
    }
    QCOMPARE(std::chrono::duration_cast<milliseconds>(due - kStart).count(), expectedMs);
    QVERIFY(due - kStart == milliseconds(expectedMs));
}

QTEST_APPLESS_MAIN(TestRunSchedule)
#include "tst_runschedule.moc"
