#include "taskqueue.h"
#include "ticker.h"

#include <QtTest>

#include <atomic>
#include <mutex>

using namespace std::chrono_literals;

class TestTasks : public QObject
{
    Q_OBJECT
private slots:
    void tasksRunOnceInOrderBehindALongTask();
    void stopCutsALongTaskShort();
    void wakeEndsASleepWhoseCutHolds();
    void tickerRunsUntilStoppedAndNeverAfter();
    void tickerRunsNeverOverlap();
};

// Two codes queued while a long task runs are run afterwards, in order, each once; an
// unknown code is taken and ignored without stopping the loop.
void TestTasks::tasksRunOnceInOrderBehindALongTask()
{
    TaskQueue queue;
    TaskWorker worker(queue);
    std::mutex m;
    QStringList ran;
    std::atomic<bool> longTaskStarted{false};
    worker.start([&](const QString &code) {
        if (code == QLatin1String("long")) {
            longTaskStarted = true;
            worker.sleepFor(200ms);
        }
        if (code == QLatin1String("unknown"))
            return;
        std::lock_guard<std::mutex> lock(m);
        ran << code;
    });
    queue.put(QStringLiteral("long"));
    QTRY_VERIFY(longTaskStarted.load());
    queue.put(QStringLiteral("CMD_3"));
    queue.put(QStringLiteral("unknown"));
    queue.put(QStringLiteral("CMD_7"));
    QTRY_COMPARE([&] { std::lock_guard<std::mutex> lock(m); return ran; }(),
                 (QStringList{"long", "CMD_3", "CMD_7"}));
    QCOMPARE(queue.size(), 0);
}

void TestTasks::stopCutsALongTaskShort()
{
    TaskQueue queue;
    TaskWorker worker(queue);
    std::atomic<bool> started{false};
    std::atomic<bool> sleptFully{true};
    std::mutex m;
    QStringList ran;
    worker.start([&](const QString &code) {
        {
            std::lock_guard<std::mutex> lock(m);
            ran << code;
        }
        started = true;
        sleptFully = worker.sleepFor(60s);
    });
    queue.put(QStringLiteral("long"));
    QTRY_VERIFY(started.load());
    // A task cut short leaves the loop; nothing queued behind it runs.
    queue.put(QStringLiteral("after"));
    QElapsedTimer clock;
    clock.start();
    worker.stop();
    QVERIFY(!sleptFully.load());
    QVERIFY(!worker.isRunning());
    QVERIFY(clock.elapsed() < 30000);
    QCOMPARE(ran, QStringList{QStringLiteral("long")});
    QCOMPARE(queue.size(), 1);
}

// A task's own cut ends its sleep on wake(), the worker goes on with the task queued
// behind it, and a wake with the cut still false changes nothing.
void TestTasks::wakeEndsASleepWhoseCutHolds()
{
    TaskQueue queue;
    TaskWorker worker(queue);
    std::atomic<bool> cut{false};
    std::atomic<bool> started{false};
    std::atomic<bool> running{false};
    std::mutex m;
    QStringList ran;
    worker.start([&](const QString &code) {
        if (code == QLatin1String("long")) {
            started = true;
            running = worker.sleepUntil(std::chrono::steady_clock::now() + 1h, [&] { return cut.load(); });
        }
        std::lock_guard<std::mutex> lock(m);
        ran << code;
    });
    queue.put(QStringLiteral("long"));
    queue.put(QStringLiteral("after"));
    QTRY_VERIFY(started.load());
    worker.wake();
    QTest::qWait(50);
    QCOMPARE([&] { std::lock_guard<std::mutex> lock(m); return ran; }(), QStringList());
    cut = true;
    worker.wake();
    QTRY_COMPARE([&] { std::lock_guard<std::mutex> lock(m); return ran; }(),
                 (QStringList{"long", "after"}));
    QVERIFY(running.load());
    QVERIFY(worker.isRunning());
}

void TestTasks::tickerRunsUntilStoppedAndNeverAfter()
{
    std::atomic<int> runs{0};
    Ticker ticker([&] { ++runs; }, 5ms);
    ticker.start();
    QTRY_VERIFY(runs.load() >= 3);
    ticker.stop();
    const int seen = runs.load();
    QVERIFY(ticker.isStopped());
    // Several periods pass; at most the run that was under way at the stop completes.
    QTest::qWait(60);
    QVERIFY(runs.load() <= seen + 1);
}

void TestTasks::tickerRunsNeverOverlap()
{
    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    std::atomic<int> runs{0};
    Ticker ticker([&] {
        const int now = ++inside;
        maxInside = std::max(maxInside.load(), now);
        std::this_thread::sleep_for(3ms);
        --inside;
        ++runs;
    }, 1ms);
    ticker.start();
    QTRY_VERIFY(runs.load() >= 10);
    ticker.stop();
    QCOMPARE(maxInside.load(), 1);
}

QTEST_GUILESS_MAIN(TestTasks)
#include "tst_tasks.moc"
