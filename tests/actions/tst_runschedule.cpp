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

QTEST_APPLESS_MAIN(TestRunSchedule)
#include "tst_runschedule.moc"
