// Closing the window (answering Yes) while the worker is deep in an exchange: the event
// loop returns its code and the window, its worker, its tick and its link are gone at
// once, without waiting for the rest of the task.
#include "probes.h"

#include <QApplication>

using simrig::kSlowdown;

namespace {

enum Load { Download, OnlineRun, Detection };

constexpr int kMaxCloseMs = 200;

} // namespace

class TestCloseUnderLoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { simrig::loadOnce(); }
    void closingEndsAtOnce_data();
    void closingEndsAtOnce();
};

void TestCloseUnderLoad::closingEndsAtOnce_data()
{
    QTest::addColumn<int>("load");
    QTest::addColumn<int>("command"); // the request the task is repeating when it is cut
    // A download of 200 frames lasts about 30 s; each online-run frame waits 1.5 s; a silent
    // board keeps the detection trying for 2 s.
    QTest::newRow("download") << int(Download) << int(proto::CMD_ACTION_DOWNLOAD);
    QTest::newRow("online run") << int(OnlineRun) << int(proto::CMD_MULT_SERVO_MOVE);
    QTest::newRow("detection") << int(Detection) << int(proto::CMD_READ_VER);
}

void TestCloseUnderLoad::closingEndsAtOnce()
{
    QFETCH(int, load);
    QFETCH(int, command);

    simrig::SimRig r;
    MainWindow &w = r.w();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (load == Detection) {
        r.sim->setFault(ArmFault::Silent);
        QVERIFY(r.choosePort());
    } else {
        QVERIFY(r.connect());
        r.sim->clearFrames();
        if (load == Download) {
            r.addFrames(200, 100);
            w.downloadClick();
        } else {
            r.addFrames(5, 1500);
            w.runOnlineClick();
        }
    }
    // The task is under way: its second request has reached the board.
    QTRY_VERIFY_WITH_TIMEOUT(r.framesWithCommand(command) >= 2, 5000 * kSlowdown);

    r.answers << QStringLiteral("yes");
    // As the program's main() does: the application's own loop runs until the last
    // window closes, and its code is the program's exit code.
    bool accepted = false;
    QElapsedTimer clock;
    QTimer::singleShot(0, &w, [&] {
        clock.start();
        accepted = w.close();
    });
    // A window that never closes ends the loop with a code of its own.
    QTimer hang;
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    hang.start(5000 * kSlowdown);
    const int code = QApplication::exec();
    hang.stop();
    r.window.reset();
    const qint64 elapsed = clock.elapsed();

    QVERIFY(accepted);
    QCOMPARE(code, 0);
    QCOMPARE(r.requests.size(), 1);
    QCOMPARE(r.requests[0].kind, dialogs::Kind::Question);
    QCOMPARE(r.requests[0].text, _translate("en", "quit_confirm"));
    qInfo("closed and destroyed in %lld ms", elapsed);
    QVERIFY2(elapsed < kMaxCloseMs * kSlowdown,
             qPrintable(QStringLiteral("closing took %1 ms").arg(elapsed)));

    // Nothing of the window writes after it is gone.
    const int frames = r.sim->frames().size();
    QTest::qWait(150);
    QCOMPARE(r.sim->frames().size(), frames);
}

QTEST_MAIN(TestCloseUnderLoad)
#include "tst_close_under_load.moc"
