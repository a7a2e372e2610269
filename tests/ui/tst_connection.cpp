// The port selector and the reports of a lost port, on a window over the recording link
// with the system's ports staged by the test.
#include "fakelink.h"
#include "notices.h"
#include "recorder.h"
#include "windowresources.h"

#include <QComboBox>
#include <QLabel>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

using shown::en;

namespace {

const QString kPortA = QStringLiteral("/dev/fakeA");
const QString kPortB = QStringLiteral("/dev/fakeB");

// The serial ports present, as the system lists them; the tick lists them on its thread.
class StagedPorts
{
public:
    QStringList list() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_names;
    }
    void set(const QStringList &names)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_names = names;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_names;
};

// Opens once a signal has been emitted on any thread, whether or not the GUI thread has
// handled it yet.
class Latch
{
public:
    // Notified under the lock: the waiter may destroy the latch as soon as it wakes.
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_cond.notify_all();
    }
    bool wait(int ms)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cond.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_open = false;
};

bool showsImage(QLabel *label, const QString &resource)
{
    const QPixmap shown = label->pixmap(Qt::ReturnByValue);
    return !shown.isNull() && shown.toImage() == QPixmap(resource).toImage();
}

struct Rig {
    StagedPorts ports;
    FakeLink *link = nullptr; // owned by the window
    std::unique_ptr<MainWindow> window;
    QList<dialogs::Request> requests;

    Rig()
    {
        loadWindowResources();
        dialogs::setResponder([this](const dialogs::Request &r) {
            requests << r;
            return QString();
        });
        auto fake = std::make_unique<FakeLink>();
        link = fake.get();
        // Every port answers the version probe, so detection never closes a port here.
        link->setReplier([](const QByteArray &frame) -> QByteArray {
            if (frame.size() == 4 && quint8(frame[3]) == 1)
                return QByteArray::fromHex("555504010100");
            return QByteArray();
        });
        window = std::make_unique<MainWindow>(std::move(fake), [this] { return ports.list(); });
    }
    ~Rig()
    {
        window.reset();
        dialogs::setResponder({});
    }

    // Presses the selector and chooses the entry with `text`.
    void choose(const QString &text)
    {
        window->showSerialPort();
        const int index = window->serialComboBox->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        window->serialComboBox->setCurrentIndex(index);
    }
    bool showsConnected(const QString &port) const
    {
        return link->isOpen() && window->rememberedPort() == port
               && showsImage(window->connectImg, QStringLiteral(":/images/connect.png"));
    }
    bool showsNotConnected() const
    {
        return !link->isOpen() && window->rememberedPort().isEmpty()
               && showsImage(window->connectImg, QStringLiteral(":/images/disconnect.png"));
    }
};

} // namespace

class TestConnection : public QObject
{
    Q_OBJECT
private slots:
    void lossSeenByTheLinkShowsAtOnce();
    void staleLossReportLeavesTheChosenPort_data();
    void staleLossReportLeavesTheChosenPort();
    void entryPastThePortListShowsTheError();
    void detectionOfAnEarlierChoiceLeavesTheChosenPort();
    void detectionReadsTheFreshReplyOverStaleBytes_data();
    void detectionReadsTheFreshReplyOverStaleBytes();
};

// The device failed while it is still listed: the link closed the port and its report
// puts the window in step, through the same handler as the presence check's.
void TestConnection::lossSeenByTheLinkShowsAtOnce()
{
    Rig r;
    r.ports.set({kPortA});
    QSignalSpy lost(r.window.get(), &MainWindow::disconnectSignal);
    r.choose(kPortA);
    QVERIFY(r.showsConnected(kPortA));

    r.link->lose();
    QTRY_VERIFY(r.showsNotConnected());
    QCOMPARE(lost.size(), 1);
    QCOMPARE(r.window->serialComboBox->currentIndex(), -1);
    QVERIFY(r.requests.isEmpty());
    // The selector offers the ports again, not "disconnect".
    r.window->showSerialPort();
    QCOMPARE(r.window->serialComboBox->count(), 1);
    QCOMPARE(r.window->serialComboBox->itemText(0), kPortA);
}

void TestConnection::staleLossReportLeavesTheChosenPort_data()
{
    QTest::addColumn<bool>("byTheLink"); // else by the presence check
    QTest::addColumn<QString>("chosenSince");
    QTest::newRow("presence check, another port") << false << kPortB;
    QTest::newRow("presence check, the same port again") << false << kPortA;
    QTest::newRow("link, another port") << true << kPortB;
    QTest::newRow("link, the same port again") << true << kPortA;
}

// A loss of port A is reported but not yet handled when the user disconnects and chooses
// a port again: the late report must leave the port chosen since alone.
void TestConnection::staleLossReportLeavesTheChosenPort()
{
    QFETCH(bool, byTheLink);
    QFETCH(QString, chosenSince);

    Rig r;
    r.ports.set({kPortA, kPortB});
    r.choose(kPortA);
    QVERIFY(r.showsConnected(kPortA));

    // The user acts before the window has handled the report, which is still queued.
    if (byTheLink) {
        // The link closed the port: the selector offers the ports.
        r.link->lose();
    } else {
        // The port is open: the selector offers "disconnect" first.
        // Shared with the handler: the tick may report the loss again after this block.
        auto reported = std::make_shared<Latch>();
        connect(r.window.get(), &MainWindow::disconnectSignal, r.window.get(),
                [reported] { reported->open(); }, Qt::DirectConnection);
        r.ports.set({kPortB}); // A pulled; the tick notices within five runs
        QVERIFY(reported->wait(5000));
        r.choose(en("disconnect"));
        QVERIFY(r.showsNotConnected());
    }
    r.ports.set({kPortA, kPortB});
    r.choose(chosenSince);
    QVERIFY(r.showsConnected(chosenSince));

    // Now every report queued so far is handled.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(r.showsConnected(chosenSince));
    QVERIFY(r.requests.isEmpty());
}

// An entry beyond the listed ports (the list changed under the selector) cannot be opened;
// the user is told, as for any port that fails to open.
void TestConnection::entryPastThePortListShowsTheError()
{
    Rig r;
    r.ports.set({kPortA});
    r.choose(kPortA);
    // The port fails without a word: the selector still offers "disconnect", and the list
    // of ports behind it is empty.
    r.window->showSerialPort();
    r.link->close();
    r.window->serialComboBox->setCurrentIndex(0);

    QCOMPARE(r.requests.size(), 1);
    QCOMPARE(r.requests[0].kind, dialogs::Kind::Information);
    QCOMPARE(r.requests[0].title, en("serial_erro"));
    const QString tip = en("serial_erro_tip");
    QVERIFY(r.requests[0].text.startsWith(tip.left(tip.indexOf(QLatin1String("{}")))));
    QVERIFY(!r.requests[0].text.contains(QLatin1String("{}")));
    QVERIFY(!r.link->isOpen());
}

// Port A stays silent, and just before the last try of its detection the user disconnects
// and chooses port B, which answers. The verdict on A comes after B was chosen: it must
// neither close B nor say that no controller answered, and B is detected on its own.
void TestConnection::detectionOfAnEarlierChoiceLeavesTheChosenPort()
{
    constexpr int kTries = 20;
    Rig r;
    r.ports.set({kPortA, kPortB});
    // Only a probe after A's last one is answered: the last one goes out on B's line.
    auto probes = std::make_shared<std::atomic<int>>(0);
    r.link->setReplier([probes](const QByteArray &frame) -> QByteArray {
        if (frame.size() == 4 && quint8(frame[3]) == 1 && ++*probes > kTries)
            return QByteArray::fromHex("555504010100");
        return QByteArray();
    });
    // The worker is held as it sends A's last probe.
    auto atLastProbe = std::make_shared<Latch>();
    auto goOn = std::make_shared<Latch>();
    auto sent = std::make_shared<std::atomic<int>>(0);
    r.link->setWriteObserver([=](const QByteArray &frame) {
        if (frame.size() == 4 && quint8(frame[3]) == 1 && ++*sent == kTries) {
            atLastProbe->open();
            goOn->wait(10000);
        }
    });
    // Whatever the outcome, the worker is not left held for the window's closing.
    const auto releaseOnExit = qScopeGuard([goOn] { goOn->open(); });
    simrig::Recorder<bool> verdicts(r.window.get(), &MainWindow::versionReadSignal);

    r.choose(kPortA);
    QVERIFY(atLastProbe->wait(10000));
    r.choose(en("disconnect"));
    r.choose(kPortB);
    QVERIFY(r.showsConnected(kPortB));
    goOn->open();

    // B's own detection: its first probe is answered.
    QTRY_VERIFY_WITH_TIMEOUT(verdicts.size() > 0 && verdicts.last(), 5000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(r.showsConnected(kPortB));
    QVERIFY(r.requests.isEmpty());
}

void TestConnection::detectionReadsTheFreshReplyOverStaleBytes_data()
{
    QTest::addColumn<QByteArray>("stale");
    // A port closed before its reply came: a download acknowledgement, then a version
    // reply of the other servo type; byte 4 of the two is the second header's 0x55.
    QTest::newRow("acknowledgement and version reply left over")
        << QByteArray::fromHex("55550219555504010201");
    QTest::newRow("version reply of bus servos left over") << QByteArray::fromHex("555504010201");
    QTest::newRow("start-up chatter") << QByteArray("boot 2.1\r\nready\r\n");
}

// Bytes wait on the line when the port opens; the controller itself has PWM servos. The
// detection must take its type from the answer to its own question, so the arm reset
// applies the PWM ranges and not bus positions.
void TestConnection::detectionReadsTheFreshReplyOverStaleBytes()
{
    QFETCH(QByteArray, stale);
    Rig r;
    r.ports.set({kPortA});
    r.link->inject(stale);
    simrig::Recorder<bool> verdicts(r.window.get(), &MainWindow::versionReadSignal);

    r.choose(kPortA);
    QTRY_VERIFY_WITH_TIMEOUT(verdicts.size() > 0, 5000);
    QVERIFY(verdicts.last());
    QCOMPARE(r.window->currentServoType(), 1);
    QTRY_COMPARE(r.window->slider_servo2->maximum(), 2500);
    QVERIFY(r.requests.isEmpty());
}

QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
