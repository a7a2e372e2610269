// Servo deviations over the recording link: the live trim of a slider, reading the six
// deviations from the controller, and storing them on it.
#include "armwindow.h"
#include "devslider.h"
#include "notices.h"

#include <QLabel>

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace armframes;
using armframes::cmd::kReadDeviation;
using armframes::cmd::kStoreDeviations;
using armframes::cmd::kTrim;
using Six = std::array<int, 6>;
// Lets Six travel in a QVariant, which the data columns and QFETCH need. The macro goes at global
// scope, and it takes the alias because the comma in std::array<int, 6> would split its argument.
Q_DECLARE_METATYPE(Six)

namespace {


// Finds the slider by its object name, with id from 1 to 6. findChild gives null for a name that
// doesn't exist and the callers dereference the result unchecked, so renaming a slider in the form
// crashes these tests.
DevSlider *devSlider(MainWindow &w, int id)
{
    return w.findChild<DevSlider *>(QStringLiteral("slider_deviation%1").arg(id));
}

QLabel *devLabel(MainWindow &w, int id)
{
    return w.findChild<QLabel *>(QStringLiteral("label_d%1").arg(id));
}

// Sets the sliders as a user's move would: with the port open, each value that changes also sends
// a trim. Tests that count frames therefore clear the record afterwards.
void setDeviations(MainWindow &w, const Six &values)
{
    for (int id = 1; id <= 6; ++id)
        devSlider(w, id)->setValue(values[size_t(id - 1)]);
}

Six deviations(MainWindow &w)
{
    Six out{};
    for (int id = 1; id <= 6; ++id)
        out[size_t(id - 1)] = devSlider(w, id)->value();
    return out;
}

// Answers only the command `command`, with `reply`.
FakeLink::Replier answer(int command, const QByteArray &reply)
{
    // Byte 3 of a frame is its command, hence the size check before it is read. Both values are
    // captured by copy, as the replier outlives this call.
    return [command, reply](const QByteArray &frame) {
        return frame.size() > 3 && quint8(frame[3]) == command ? reply : QByteArray();
    };
}

using shown::toastText;

} // namespace

class TestDeviation : public QObject
{
    Q_OBJECT
private slots:
    void init() { diag::silence(); }
    void trim_data();
    void trim();
    void trimWithThePortClosedOnlyShows();
    void read_data();
    void read();
    void store_data();
    void store();
    void storeWhileAReadIsAppliedSendsOneSet();
    void buttonsNeedAnOpenPort_data();
    void buttonsNeedAnOpenPort();
};

void TestDeviation::trim_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("byte");

    // The expected byte is the value in two's complement: -5 gives 256 - 5 = 251, and -100 below
    // gives 156.
    QTest::newRow("-5") << 3 << -5 << "-5" << 251;
    QTest::newRow("100") << 1 << 100 << "100" << 100;
    QTest::newRow("-100") << 6 << -100 << "-100" << 156;
    QTest::newRow("-1") << 2 << -1 << "-1" << 255;
    QTest::newRow("7") << 5 << 7 << "7" << 7;
}

void TestDeviation::trim()
{
    QFETCH(int, id);
    QFETCH(int, value);
    QFETCH(QString, label);
    QFETCH(int, byte);

    ArmWindow a;
    MainWindow &w = a.w;
    a.h.connectWithServoType(2);

    devSlider(w, id)->setValue(value);

    QCOMPARE(devLabel(w, id)->text(), label);
    // The whole record is compared, not just the trims, so a repeated trim or any other frame
    // fails the test.
    QCOMPARE(a.frames(), QList<QByteArray>{devSet(id, byte)});
}

// Without a connection the label still follows the slider, but nothing is sent and no notice
// appears.
void TestDeviation::trimWithThePortClosedOnlyShows()
{
    ArmWindow a;
    MainWindow &w = a.w;
    devSlider(w, 4)->setValue(-30);
    QCOMPARE(devLabel(w, 4)->text(), QStringLiteral("-30"));
    QVERIFY(a.frames().isEmpty());
    QVERIFY(!w.toast()->isShow);
}

void TestDeviation::read_data()
{
    QTest::addColumn<Six>("before");
    QTest::addColumn<QByteArray>("leftover"); // input waiting before the read
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<Six>("after");
    QTest::addColumn<QList<QByteArray>>("trims");
    QTest::addColumn<bool>("ok");

    const Six zero{0, 0, 0, 0, 0, 0};
    const Six some{0, -5, 0, 12, 0, 100};

    // Byte 251 reads back as -5, the value the slider already has. No slider changes, so no trim
    // is expected.
    QTest::newRow("matches the sliders")
        << some << QByteArray() << deviationReply({0, 251, 0, 12, 0, 100}) << some
        << QList<QByteArray>{} << true;
    QTest::newRow("one differs")
        << zero << QByteArray() << deviationReply({251, 0, 0, 0, 0, 0}) << Six{-5, 0, 0, 0, 0, 0}
        << QList<QByteArray>{devSet(1, 251)} << true;
    QTest::newRow("all differ, written back in ID order")
        << Six{1, 2, 3, 4, 5, 6} << QByteArray() << deviationReply({6, 5, 4, 3, 2, 1})
        << Six{6, 5, 4, 3, 2, 1}
        << QList<QByteArray>{devSet(1, 6), devSet(2, 5), devSet(3, 4), devSet(4, 3), devSet(5, 2),
                             devSet(6, 1)}
        << true;
    // Byte 128 is -128 as a signed byte, below the slider's lowest value of -100. The slider stops
    // at -100, and the trim carries that value, 256 - 100 = 156, not the byte received.
    QTest::newRow("-128 lands on -100")
        << zero << QByteArray() << deviationReply({0, 0, 0, 128, 0, 0}) << Six{0, 0, 0, -100, 0, 0}
        << QList<QByteArray>{devSet(4, 156)} << true;
    // The limited value equals the present one, so the slider doesn't change and no trim goes out.
    QTest::newRow("-128 on a slider already at -100")
        << Six{0, 0, 0, -100, 0, 0} << QByteArray() << deviationReply({0, 0, 0, 128, 0, 0})
        << Six{0, 0, 0, -100, 0, 0} << QList<QByteArray>{} << true;
    QTest::newRow("127 lands on 100")
        << zero << QByteArray() << deviationReply({0, 0, 127, 0, 0, 0}) << Six{0, 0, 100, 0, 0, 0}
        << QList<QByteArray>{devSet(3, 100)} << true;
    // One 9 on a slider would show that part of a cut reply had been applied; the read must take
    // all six values or none.
    QTest::newRow("15 bytes change nothing")
        << some << QByteArray() << deviationReply({9, 9, 9, 9, 9, 9}).left(15) << some
        << QList<QByteArray>{} << false;
    QTest::newRow("no answer") << some << QByteArray() << QByteArray() << some
                               << QList<QByteArray>{} << false;
    // The leftover is a complete, well-formed reply, so a read that didn't discard earlier input
    // would succeed and set every slider to 9.
    QTest::newRow("bytes left over from before are no answer")
        << some << deviationReply({9, 9, 9, 9, 9, 9}) << QByteArray() << some
        << QList<QByteArray>{} << false;
}

void TestDeviation::read()
{
    QFETCH(Six, before);
    QFETCH(QByteArray, leftover);
    QFETCH(QByteArray, reply);
    QFETCH(Six, after);
    QFETCH(QList<QByteArray>, trims);
    QFETCH(bool, ok);

    ArmWindow a;
    MainWindow &w = a.w;
    a.h.connectWithServoType(2);
    setDeviations(w, before);
    // Setting the sliders on an open port has sent trims of its own; they must not count among
    // those of the read.
    a.h.link->clearFrames();
    a.h.link->inject(leftover);
    a.h.link->setReplier(answer(kReadDeviation, reply));
    // The trims must be out before the outcome is shown.
    QList<QByteArray> trimsAtOutcome;
    // Starts as the opposite of the expected result, so only the signal can make the comparison
    // below pass.
    bool outcome = !ok;
    int outcomes = 0;
    connect(&w, &MainWindow::read_offset_signal, &w, [&](bool status) {
        trimsAtOutcome = a.h.link->framesOf(kTrim);
        outcome = status;
        ++outcomes;
    });

    w.Button_ReadDeviation->click();

    QTRY_COMPARE(outcomes, 1);
    QCOMPARE(outcome, ok);
    QCOMPARE(trimsAtOutcome, trims);
    QCOMPARE(toastText(w), _translate("en", ok ? "read_offset_ok" : "read_offset_error"));
    QCOMPARE(deviations(w), after);
    // The third byte counts itself, the command and the data: 2 here, with no data, and 0x0E = 14
    // in a store, which carries six pairs of ID and value.
    QCOMPARE(a.h.link->framesOf(kReadDeviation), QList<QByteArray>{bytes({0x55, 0x55, 2, 2})});
    QCOMPARE(a.h.link->framesOf(kTrim), trims);
    for (int id = 1; id <= 6; ++id)
        QCOMPARE(devLabel(w, id)->text(), QString::number(after[size_t(id - 1)]));
}

void TestDeviation::store_data()
{
    QTest::addColumn<QByteArray>("leftover"); // input waiting before the store
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ok");

    // Whatever its value, a single byte that arrives after the request counts as the controller's
    // answer; bytes that were waiting before it do not.
    QTest::newRow("one byte 0x00") << QByteArray() << bytes({0x00}) << true;
    QTest::newRow("one byte 0xFF") << QByteArray() << bytes({0xFF}) << true;
    QTest::newRow("one byte 0x55") << QByteArray() << bytes({0x55}) << true;
    QTest::newRow("a whole frame") << QByteArray() << bytes({0x55, 0x55, 0x02, 0x0B}) << true;
    QTest::newRow("no byte") << QByteArray() << QByteArray() << false;
    QTest::newRow("only bytes left over from before")
        << bytes({0x55, 0x55, 0x02, 0x08}) << QByteArray() << false;
    QTest::newRow("left over and an answer") << bytes({0x01}) << bytes({0x02}) << true;
}

void TestDeviation::store()
{
    QFETCH(QByteArray, leftover);
    QFETCH(QByteArray, reply);
    QFETCH(bool, ok);

    ArmWindow a;
    MainWindow &w = a.w;
    a.h.connectWithServoType(2);
    setDeviations(w, {-5, 0, 100, -100, 1, -1});
    a.h.link->clearFrames();
    a.h.link->inject(leftover);
    a.h.link->setReplier(answer(kStoreDeviations, reply));

    w.Button_DownloadDeviation->click();

    const QString key = ok ? "download_offset_ok" : "download_offset_error";
    QTRY_COMPARE_WITH_TIMEOUT(toastText(w), _translate("en", key), 5000);
    // The set is sent once as pairs in ID order, whether or not an answer comes: -5 is 251, -100
    // is 156 and -1 is 255.
    QCOMPARE(a.frames(), QList<QByteArray>{bytes({0x55, 0x55, 0x0E, 0x0B, 1, 251, 2, 0, 3, 100, 4,
                                                  156, 5, 1, 6, 255})});
}

// A store starts on the worker while the GUI thread is halfway through applying a read
// (held at the write-back of ID 3's trim): it sends one whole set, the six values before
// the read or the read's six, never some of each.
void TestDeviation::storeWhileAReadIsAppliedSendsOneSet()
{
    ArmWindow a;
    MainWindow &w = a.w;
    a.h.connectWithServoType(2);
    setDeviations(w, {1, 2, 3, 4, 5, 6});
    a.h.link->clearFrames();

    std::mutex mutex;
    std::condition_variable stored;
    bool storeWritten = false;
    // Runs on whichever thread writes: the store's branch on the worker wakes the trim's branch,
    // which holds up the GUI thread.
    a.h.link->setWriteObserver([&](const QByteArray &frame) {
        if (frame.size() > 3 && quint8(frame[3]) == kStoreDeviations) {
            std::lock_guard<std::mutex> lock(mutex);
            storeWritten = true;
            stored.notify_all();
        } else if (frame == devSet(3, 30)) {
            // Called before the mutex is taken, since the store's branch locks the same mutex. The
            // wait after it is bounded, so a store that needs the GUI thread first can't hang the
            // test.
            w.downloadDeviation();
            std::unique_lock<std::mutex> lock(mutex);
            stored.wait_for(lock, std::chrono::seconds(10), [&] { return storeWritten; });
        }
    });

    // Every value differs from the slider's, so each ID sends a trim. At ID 3's, sliders read one
    // by one could give the mixture 10, 20, 30, 4, 5, 6.
    w.read_change_ui(MainWindow::READ_DEV, {10, 20, 30, 40, 50, 60});

    QTRY_COMPARE_WITH_TIMEOUT(a.h.link->framesOf(kStoreDeviations).size(), 1, 5000);
    // The observer refers to locals of this function, so it is removed before they go out of
    // scope.
    a.h.link->setWriteObserver({});
    const QByteArray store = a.h.link->framesOf(kStoreDeviations).first();
    const QByteArray before = bytes({0x55, 0x55, 0x0E, 0x0B, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6});
    const QByteArray read = bytes({0x55, 0x55, 0x0E, 0x0B, 1, 10, 2, 20, 3, 30, 4, 40, 5, 50, 6, 60});
    QVERIFY2(store == before || store == read, store.toHex(' ').constData());
    // The extra parentheses keep the commas of the braced list from being taken as macro
    // arguments.
    QCOMPARE(deviations(w), (Six{10, 20, 30, 40, 50, 60}));
}

void TestDeviation::buttonsNeedAnOpenPort_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("read") << "Button_ReadDeviation";
    QTest::newRow("store") << "Button_DownloadDeviation";
}

void TestDeviation::buttonsNeedAnOpenPort()
{
    QFETCH(QString, button);
    ArmWindow a;
    MainWindow &w = a.w;

    w.findChild<QPushButton *>(button)->click();

    QCOMPARE(toastText(w), _translate("en", "connect_first"));
    // The click is refused before any task is queued, so the checks can follow it directly without
    // waiting.
    QCOMPARE(w.pendingTasks(), 0);
    QVERIFY(a.frames().isEmpty());
}

QTEST_MAIN(TestDeviation)
#include "tst_deviation.moc"
