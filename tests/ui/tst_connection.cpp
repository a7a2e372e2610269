// The port selector, the reports of a lost port and the wait for it to come back, on a
// window over the recording link with the system's ports staged by the test.
#include "groupsupport.h"
#include "recorder.h"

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
    PortEntries list() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_listings;
        return m_ports;
    }
    void set(const QStringList &names)
    {
        PortEntries ports;
        for (const QString &name : names)
            ports.append({name, QString()});
        setEntries(ports);
    }
    void setEntries(const PortEntries &ports)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ports = ports;
    }
    int listings() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_listings;
    }

private:
    mutable std::mutex m_mutex;
    PortEntries m_ports;
    mutable int m_listings = 0;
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
        window = std::make_unique<MainWindow>(std::move(fake),
                                              MainWindow::PortEntryLister([this] { return ports.list(); }));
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
    // Connects `port`, the only port present, then takes it away; nothing of the connection
    // stays recorded.
    void connectThenPull(const QString &port)
    {
        ports.set({port});
        choose(port);
        QTRY_VERIFY(!link->framesOf(proto::CMD_RESET).isEmpty());
        link->clearFrames();
        ports.set({});
    }
    // Lets the tick list the ports `count` more times: long enough for anything a listing
    // would set off to have happened.
    void waitForListings(int count)
    {
        const int until = ports.listings() + count;
        QTRY_VERIFY_WITH_TIMEOUT(ports.listings() >= until, 5000);
        QCoreApplication::processEvents();
    }
    // With no port remembered or waited for, the tick does not even list the ports: there
    // is nothing to await but time, a second of ticks.
    void waitIdle()
    {
        const int before = ports.listings();
        QTest::qWait(1000);
        QCOMPARE(ports.listings(), before);
    }
    bool showsNotConnected() const
    {
        return !link->isOpen() && window->rememberedPort().isEmpty()
               && showsImage(window->connectImg, QStringLiteral(":/images/disconnect.png"))
               && window->connectImg->toolTip().isEmpty();
    }
    // Not connected, and the plug says in `language` that `port` is waited for.
    bool showsWaitingFor(const QString &port, const QString &language = QStringLiteral("en")) const
    {
        return !link->isOpen() && window->rememberedPort().isEmpty() && window->watchingLostPort()
               && showsImage(window->connectImg, QStringLiteral(":/images/waiting.png"))
               && window->connectImg->toolTip()
                      == _translate(language, QStringLiteral("waiting_port")).replace(QStringLiteral("{}"), port);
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
    void refusedPortSaysWhy_data();
    void refusedPortSaysWhy();
    void detectionOfAnEarlierChoiceLeavesTheChosenPort();
    void boardComesBack_data();
    void boardComesBack();
    void portThatWillNotOpenYetIsTriedForAboutThreeSeconds_data();
    void portThatWillNotOpenYetIsTriedForAboutThreeSeconds();
    void choosingInTheSelectorEndsTheWatch();
    void waitIsShownAndItsEntryEndsIt();
    void waitEndsByItselfWithANotice();
    void onlineRunStoppedByTheLossStaysStopped();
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
    QTRY_VERIFY(r.showsWaitingFor(kPortA));
    QCOMPARE(lost.size(), 1);
    QCOMPARE(r.window->serialComboBox->currentIndex(), -1);
    QVERIFY(r.requests.isEmpty());
    // The selector offers the ports again, not "disconnect", and an end to the wait.
    r.window->showSerialPort();
    QCOMPARE(r.window->serialComboBox->count(), 2);
    QCOMPARE(r.window->serialComboBox->itemText(0), kPortA);
    QCOMPARE(r.window->serialComboBox->itemText(1), en("stop_waiting").replace(QStringLiteral("{}"), kPortA));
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

// A port that another program holds says so, with its name and what to do, in the
// window's language; a port the user has no rights to says that apart from it (on Linux
// naming the group that gives them); any other refusal gives the system's own words.
void TestConnection::refusedPortSaysWhy_data()
{
    QTest::addColumn<QString>("lan");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("key"); // of the explanation; none: the system's words

#ifdef Q_OS_LINUX
    const QString noAccess = QStringLiteral("port_no_access_dialout");
#else
    const QString noAccess = QStringLiteral("port_no_access");
#endif
    for (const QString &lan : {QStringLiteral("cn"), QStringLiteral("en")}) {
        QTest::addRow("in use, %s", qPrintable(lan))
            << lan << int(PortOpenError::Kind::InUse) << QStringLiteral("port_in_use");
        QTest::addRow("no access, %s", qPrintable(lan))
            << lan << int(PortOpenError::Kind::NoAccess) << noAccess;
        QTest::addRow("other, %s", qPrintable(lan)) << lan << int(PortOpenError::Kind::Other) << QString();
    }
}

void TestConnection::refusedPortSaysWhy()
{
    QFETCH(QString, lan);
    QFETCH(int, kind);
    QFETCH(QString, key);

    Rig r;
    r.window->lanComboBox->setCurrentIndex(lan == QLatin1String("cn") ? 0 : 1);
    r.ports.set({kPortA});
    r.link->failOpenings(1, PortOpenError::Kind(kind));
    r.choose(kPortA);

    QCOMPARE(r.requests.size(), 1);
    QCOMPARE(r.requests[0].title, _translate(lan, QStringLiteral("serial_erro")));
    const QString why = key.isEmpty() ? QStringLiteral("Permission denied")
                                      : _translate(lan, key).replace(QStringLiteral("{}"), kPortA);
    QVERIFY(!why.isEmpty());
    QCOMPARE(r.requests[0].text, _translate(lan, QStringLiteral("serial_erro_tip")).replace(QStringLiteral("{}"), why));
    QCOMPARE(r.requests[0].text.contains(kPortA), !key.isEmpty());
#ifdef Q_OS_LINUX
    QCOMPARE(r.requests[0].text.contains(QLatin1String("dialout")),
             kind == int(PortOpenError::Kind::NoAccess));
#endif
    QVERIFY(!r.link->isOpen());
    QVERIFY(r.window->rememberedPort().isEmpty());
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

void TestConnection::boardComesBack_data()
{
    QTest::addColumn<QString>("serial"); // of the board that is lost; empty: none known
    QTest::addColumn<QString>("backAs"); // the port it comes back as
    QTest::addColumn<QString>("backSerial");
    QTest::addColumn<bool>("reconnects");
    const QString usb0 = QStringLiteral("/dev/ttyUSB0");
    const QString usb1 = QStringLiteral("/dev/ttyUSB1");
    const QString s1 = QStringLiteral("A10K3F2Q");
    QTest::newRow("same name") << QString() << usb0 << QString() << true;
    QTest::newRow("same board, same name") << s1 << usb0 << s1 << true;
    QTest::newRow("same board, another name") << s1 << usb1 << s1 << true;
    QTest::newRow("another name, nothing to tell") << QString() << usb1 << QString() << false;
    QTest::newRow("another board, same name") << s1 << usb0 << QStringLiteral("B77") << false;
}

// The board is pulled and comes back, maybe under another name: it is known by its serial
// number where the system gives one, else by its name.
void TestConnection::boardComesBack()
{
    QFETCH(QString, serial);
    QFETCH(QString, backAs);
    QFETCH(QString, backSerial);
    QFETCH(bool, reconnects);
    const QString usb0 = QStringLiteral("/dev/ttyUSB0");
    const PortEntry other{QStringLiteral("/dev/ttyS0"), QString()};
    Rig r;
    r.ports.setEntries({other, {usb0, serial}});
    r.choose(usb0);
    QVERIFY(r.showsConnected(usb0));
    QTRY_VERIFY(!r.link->framesOf(proto::CMD_RESET).isEmpty());
    r.link->clearFrames();

    r.ports.setEntries({other});
    QTRY_VERIFY_WITH_TIMEOUT(r.window->watchingLostPort(), 5000);
    QVERIFY(r.showsWaitingFor(usb0));
    r.ports.setEntries({other, {backAs, backSerial}});
    if (reconnects) {
        QTRY_VERIFY_WITH_TIMEOUT(r.showsConnected(backAs), 5000);
        QCOMPARE(r.link->device(), backAs);
        QVERIFY(!r.window->watchingLostPort());
        QCOMPARE(r.window->serialComboBox->currentText(), backAs);
        QTRY_VERIFY(!r.link->framesOf(proto::CMD_RESET).isEmpty());
        QCOMPARE(r.link->framesOf(proto::CMD_READ_VER).size(), 1);
    } else {
        // Past the second after which a port listed all along is taken back.
        r.waitForListings(8);
        QVERIFY(r.showsWaitingFor(usb0));
        QVERIFY(r.link->frames().isEmpty());
    }
    QVERIFY(r.requests.isEmpty());
}

void TestConnection::portThatWillNotOpenYetIsTriedForAboutThreeSeconds_data()
{
    QTest::addColumn<int>("failures"); // -1: it never opens
    QTest::newRow("opens at the third try") << 2;
    QTest::newRow("never opens") << -1;
}

// A port that has just appeared is opened up to its users a moment later: the window tries
// again at each listing for about 3 s, then gives up with the usual box, once.
void TestConnection::portThatWillNotOpenYetIsTriedForAboutThreeSeconds()
{
    QFETCH(int, failures);
    Rig r;
    r.ports.set({kPortA});
    r.choose(kPortA);
    QVERIFY(r.showsConnected(kPortA));
    r.ports.set({});
    QTRY_VERIFY_WITH_TIMEOUT(r.window->watchingLostPort(), 5000);
    r.link->failOpenings(failures);
    const int attemptsBefore = r.link->openAttempts();
    QElapsedTimer sinceBack;
    sinceBack.start();
    r.ports.set({kPortA});
    if (failures > 0) {
        QTRY_VERIFY_WITH_TIMEOUT(r.showsConnected(kPortA), 5000);
        QCOMPARE(r.link->openAttempts() - attemptsBefore, failures + 1);
        QVERIFY(r.requests.isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(r.requests.size(), 1, 10000);
    QVERIFY(sinceBack.elapsed() >= 3000);
    QCOMPARE(r.requests[0].title, en("serial_erro"));
    QVERIFY(r.requests[0].text.contains(QLatin1String("Permission denied")));
    QVERIFY(!r.window->watchingLostPort());
    const int attempts = r.link->openAttempts();
    QVERIFY(attempts - attemptsBefore >= 2);
    r.waitIdle();
    QCOMPARE(r.link->openAttempts(), attempts);
    QCOMPARE(r.requests.size(), 1);
    QVERIFY(r.showsNotConnected());
}

// The user's choice in the selector while the port is away, even of another port, is the
// last word: the lost port is no longer waited for.
void TestConnection::choosingInTheSelectorEndsTheWatch()
{
    Rig r;
    r.ports.set({kPortA, kPortB});
    r.choose(kPortA);
    r.ports.set({kPortB});
    QTRY_VERIFY_WITH_TIMEOUT(r.window->watchingLostPort(), 5000);
    r.choose(kPortB);
    QVERIFY(!r.window->watchingLostPort());
    QVERIFY(r.showsConnected(kPortB));
    r.choose(en("disconnect"));
    r.ports.set({kPortA, kPortB});
    r.waitIdle();
    QVERIFY(r.showsNotConnected());
    QVERIFY(r.requests.isEmpty());
}

// While the lost port is waited for, the plug says so in the language shown, and the
// selector offers an end to the wait even when no port is present; chosen, it ends the
// wait, and the port that comes back later is left alone.
void TestConnection::waitIsShownAndItsEntryEndsIt()
{
    Rig r;
    r.connectThenPull(kPortA);
    QTRY_VERIFY_WITH_TIMEOUT(r.window->watchingLostPort(), 5000);
    QVERIFY(r.showsWaitingFor(kPortA));
    r.window->lanComboBox->setCurrentIndex(0);
    QVERIFY(r.showsWaitingFor(kPortA, QStringLiteral("cn")));
    const QString endTheWait = _translate(QStringLiteral("cn"), QStringLiteral("stop_waiting"))
                                   .replace(QStringLiteral("{}"), kPortA);
    QVERIFY(endTheWait.contains(kPortA) && !endTheWait.contains(QLatin1String("{}")));
    r.window->showSerialPort();
    QCOMPARE(r.window->serialComboBox->count(), 1);
    QCOMPARE(r.window->serialComboBox->itemText(0), endTheWait);
    r.window->lanComboBox->setCurrentIndex(1);
    QVERIFY(r.showsWaitingFor(kPortA));

    r.ports.set({kPortB});
    r.choose(en("stop_waiting").replace(QStringLiteral("{}"), kPortA));
    QVERIFY(!r.window->watchingLostPort());
    QVERIFY(r.showsNotConnected());
    QCOMPARE(r.window->serialComboBox->currentIndex(), -1);
    r.ports.set({kPortA, kPortB});
    r.waitIdle();
    QVERIFY(r.showsNotConnected());
    QVERIFY(r.link->frames().isEmpty());
    QVERIFY(r.requests.isEmpty());
    // The wait over, the selector offers the ports alone.
    r.window->showSerialPort();
    QCOMPARE(r.window->serialComboBox->count(), 2);
}

// A port that stays away is waited for only so long (ten minutes, shortened here): then
// the wait ends with a notice, and the port that comes back afterwards is left alone.
void TestConnection::waitEndsByItselfWithANotice()
{
    Rig r;
    r.window->setLostPortPatience(std::chrono::milliseconds(700));
    r.connectThenPull(kPortA);
    const QString over = en("waiting_over").replace(QStringLiteral("{}"), kPortA);
    QTRY_COMPARE_WITH_TIMEOUT(shown::toastText(*r.window), over, 10000);
    QCOMPARE(shown::toastKind(*r.window), QStringLiteral("info"));
    QVERIFY(!r.window->watchingLostPort());
    QVERIFY(r.showsNotConnected());
    QVERIFY(r.requests.isEmpty());

    r.ports.set({kPortA});
    r.waitIdle();
    QVERIFY(r.showsNotConnected());
    QVERIFY(r.link->frames().isEmpty());
}

// The port is lost during a looping run and comes back: the loss ends the run at once with
// its "disconnect_to_stop" box, the port is opened again by itself, and nothing of the run
// reaches the arm again.
void TestConnection::onlineRunStoppedByTheLossStaysStopped()
{
    Rig r;
    MainWindow &w = *r.window;
    r.ports.set({kPortA});
    r.choose(kPortA);
    QTRY_VERIFY(!r.link->framesOf(proto::CMD_RESET).isEmpty());
    groups::addFrames(w, {400, 400, 400, 400, 400, 400});
    w.checkBox->setChecked(true);
    r.link->clearFrames();
    w.Button_Run->click();
    QTRY_COMPARE(r.link->framesOf(groups::kMove).size(), 1);

    r.ports.set({});
    QTRY_VERIFY_WITH_TIMEOUT(r.window->watchingLostPort(), 5000);
    QVERIFY(!w.isRunningOnline());
    QVERIFY(groups::showsPlay(w));
    QTRY_COMPARE_WITH_TIMEOUT(
        shown::informationCount(r.requests, en("runonline_stop"), en("disconnect_to_stop")), 1, 5000);
    r.ports.set({kPortA});
    QTRY_VERIFY_WITH_TIMEOUT(r.showsConnected(kPortA), 5000);
    QTRY_VERIFY(!r.link->framesOf(proto::CMD_RESET).isEmpty());
    r.waitForListings(3);
    QCOMPARE(r.link->framesOf(groups::kMove).size(), 1);
    QVERIFY(!w.isRunningOnline());
    QCOMPARE(r.requests.size(), 1);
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
