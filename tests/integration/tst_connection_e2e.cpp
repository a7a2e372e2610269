// The window's own serial path against the simulated controller.
#include "filesupport.h"
#include "recorder.h"
#include "seriallink.h"
#include "simrig.h"

#include <QLabel>
#include <QPixmap>
#include <QSlider>

#include <memory>
#include <thread>

using simrig::SimRig;

namespace {

QImage imageOf(const QString &resource)
{
    return QPixmap(resource).toImage();
}

bool showsImage(QLabel *label, const QString &resource)
{
    const QPixmap shown = label->pixmap(Qt::ReturnByValue);
    return !shown.isNull() && shown.toImage() == imageOf(resource);
}

} // namespace

class TestConnectionE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void detectionReadsTheServoType_data();
    void detectionReadsTheServoType();
    void silentControllerIsGivenUp();
    void unopenablePortShowsTheError();
    void portHeldByAnotherProgramSaysSo();
    void disconnectThroughTheSelector();
    void pulledCableIsNoticedOnceAndReconnectDetectsAnew();
    void lossSeenByTheLinkReachesTheWindow_data();
    void lossSeenByTheLinkReachesTheWindow();
    void framesFromThreeThreadsArriveWhole();
    void portThatComesBackIsOpenedAgain();
    void nothingComesBackAfterTheUsersSay_data();
    void nothingComesBackAfterTheUsersSay();
    void portBackWithoutAControllerGivesOneBox();
};

void TestConnectionE2E::initTestCase()
{
    simrig::loadOnce();
}

void TestConnectionE2E::detectionReadsTheServoType_data()
{
    QTest::addColumn<int>("servoType");
    QTest::addColumn<int>("gripperMin");
    QTest::newRow("PWM servos") << 1 << 600;
    QTest::newRow("bus servos") << 2 << 200;
    QTest::newRow("another type") << 3 << 200;
}

void TestConnectionE2E::detectionReadsTheServoType()
{
    QFETCH(int, servoType);
    QFETCH(int, gripperMin);
    SimRig rig(servoType);
    QVERIFY(rig.choosePort());
    QVERIFY(rig.window->link().isOpen());
    QCOMPARE(rig.window->rememberedPort(), rig.linkPath);
    QVERIFY(showsImage(rig.window->connectImg, QStringLiteral(":/images/connect.png")));
    QTRY_COMPARE_WITH_TIMEOUT(rig.window->currentServoType(), servoType, 3000);
    // The arm reset follows the detection, and the controls take the type's ranges.
    QTRY_COMPARE_WITH_TIMEOUT(rig.framesWithCommand(12), 1, 3000);
    QCOMPARE(rig.window->slider_servo1->minimum(), gripperMin);
    QVERIFY(rig.framesWithCommand(1) >= 1);
    QVERIFY(rig.requests.isEmpty());
    QVERIFY(rig.sim->garbageReceived().isEmpty());
}

void TestConnectionE2E::silentControllerIsGivenUp()
{
    SimRig rig;
    rig.sim->setFault(ArmFault::Silent);
    QVERIFY(rig.choosePort());
    QElapsedTimer clock;
    clock.start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.requests.size(), 1, 6000);
    QCOMPARE(rig.requests[0].title, _translate("en", "tip"));
    QCOMPARE(rig.requests[0].text, _translate("en", "app_mode_tip"));
    // Twenty tries of at least 100 ms each.
    QVERIFY(clock.elapsed() >= 1900);
    QCOMPARE(rig.framesWithCommand(1), 20);
    QVERIFY(!rig.window->link().isOpen());
    QVERIFY(rig.window->rememberedPort().isEmpty());
    QCOMPARE(rig.window->serialComboBox->currentIndex(), -1);
    QVERIFY(showsImage(rig.window->connectImg, QStringLiteral(":/images/disconnect.png")));
}

void TestConnectionE2E::unopenablePortShowsTheError()
{
    SimRig rig(1, false);
    // A plain file is offered like a device but is no serial port.
    QVERIFY(files::write(rig.linkPath, QByteArray()));
    QVERIFY(rig.choosePort());
    QCOMPARE(rig.requests.size(), 1);
    QCOMPARE(rig.requests[0].title, _translate("en", "serial_erro"));
    QVERIFY(rig.requests[0].text.size() > _translate("en", "serial_erro_tip").size() - 2);
    QVERIFY(!rig.requests[0].text.contains(QLatin1String("{}")));
    QVERIFY(!rig.window->link().isOpen());
    QVERIFY(rig.window->rememberedPort().isEmpty());
    QVERIFY(showsImage(rig.window->connectImg, QStringLiteral(":/images/disconnect.png")));
}

// Another program (here a second link) holds the arm's port: the box says that the port
// is in use there and names it, and once that program lets go the port opens.
void TestConnectionE2E::portHeldByAnotherProgramSaysSo()
{
    SimRig rig(1);
    auto holder = std::make_unique<SerialLink>();
    PortOpenError error;
    QVERIFY2(holder->open(rig.linkPath, &error), qPrintable(error.message));
    QVERIFY(rig.choosePort());
    QCOMPARE(rig.requests.size(), 1);
    QCOMPARE(rig.requests[0].title, _translate("en", "serial_erro"));
    QCOMPARE(rig.requests[0].text,
             _translate("en", "serial_erro_tip")
                 .replace(QStringLiteral("{}"), _translate("en", "port_in_use").replace(QStringLiteral("{}"), rig.linkPath)));
    QVERIFY(!rig.window->link().isOpen());

    holder.reset();
    rig.requests.clear();
    QVERIFY(rig.choosePort());
    QTRY_VERIFY_WITH_TIMEOUT(rig.window->currentServoType() == 1, 5000);
    QVERIFY(rig.requests.isEmpty());
}

void TestConnectionE2E::disconnectThroughTheSelector()
{
    SimRig rig;
    QVERIFY(rig.connect());
    QCOMPARE(rig.framesWithCommand(12), 1);
    rig.window->showSerialPort();
    QCOMPARE(rig.window->serialComboBox->count(), 1);
    QCOMPARE(rig.window->serialComboBox->itemText(0), _translate("en", "disconnect"));
    QCOMPARE(rig.window->serialComboBox->currentIndex(), -1);
    rig.window->serialComboBox->setCurrentIndex(0);
    QVERIFY(!rig.window->link().isOpen());
    QCOMPARE(rig.window->serialComboBox->currentIndex(), -1);
    QVERIFY(rig.window->rememberedPort().isEmpty());
    QVERIFY(showsImage(rig.window->connectImg, QStringLiteral(":/images/disconnect.png")));
}

void TestConnectionE2E::pulledCableIsNoticedOnceAndReconnectDetectsAnew()
{
    SimRig rig(2);
    // The link and the presence check may both report the loss; it is handled once.
    int handled = 0;
    diag::setSink([&handled](const QString &line) {
        if (line == QLatin1String("port lost"))
            ++handled;
    });
    QVERIFY(rig.connect());
    QCOMPARE(rig.window->currentServoType(), 2);
    rig.sim->vanish();
    QTRY_VERIFY_WITH_TIMEOUT(rig.window->rememberedPort().isEmpty(), 2000);
    QVERIFY(!rig.window->link().isOpen());
    // Not connected, and waiting for the port to come back.
    QVERIFY(showsImage(rig.window->connectImg, QStringLiteral(":/images/waiting.png")));
    QVERIFY(rig.requests.isEmpty());
    // Later checks find no remembered port, and a report already under way changes nothing.
    QTest::qWait(600);
    diag::silence();
    QCOMPARE(handled, 1);

    // The arm comes back on another board: the window opens it again by itself and
    // detects from scratch.
    rig.startSimulator(1);
    QTRY_VERIFY_WITH_TIMEOUT(rig.framesWithCommand(12) == 1, 5000);
    QCOMPARE(rig.window->currentServoType(), 1);
    QCOMPARE(rig.framesWithCommand(12), 1);
    QCOMPARE(rig.window->slider_servo1->minimum(), 600);
}

void TestConnectionE2E::lossSeenByTheLinkReachesTheWindow_data()
{
    QTest::addColumn<bool>("detecting");
    QTest::newRow("connected") << false;
    QTest::newRow("during detection") << true;
}

// The device fails while its name is still listed (a name in VEXLO_EXTRA_PORTS whose file
// stays behind, say), so the presence check sees nothing wrong: the link's own report
// must put the window in step, at once.
void TestConnectionE2E::lossSeenByTheLinkReachesTheWindow()
{
    QFETCH(bool, detecting);
    SimRig rig;
    const QString path = rig.linkPath;
    rig.offerPorts([path] { return QStringList{path}; });
    simrig::Counter lost(rig.window.get(), &MainWindow::disconnectSignal);
    simrig::Recorder<bool> detected(rig.window.get(), &MainWindow::versionReadSignal);
    if (detecting) {
        rig.sim->setFault(ArmFault::Silent);
        QVERIFY(rig.choosePort());
        QTRY_VERIFY(rig.framesWithCommand(proto::CMD_READ_VER) >= 1);
    } else {
        QVERIFY(rig.connect());
    }
    rig.sim->vanish();

    QTRY_VERIFY_WITH_TIMEOUT(rig.window->rememberedPort().isEmpty(), 2000);
    QVERIFY(!rig.window->link().isOpen());
    QVERIFY(showsImage(rig.window->connectImg, QStringLiteral(":/images/waiting.png")));
    QCOMPARE(lost.size(), 1);
    // The selector offers the ports again, not "disconnect", and an end to the wait.
    rig.window->showSerialPort();
    QCOMPARE(rig.window->serialComboBox->count(), 2);
    QCOMPARE(rig.window->serialComboBox->itemText(0), path);
    QCOMPARE(rig.window->serialComboBox->itemText(1),
             shown::en("stop_waiting").replace(QStringLiteral("{}"), path));
    if (detecting) {
        // Shown before the detection used up its tries (2 s); those that remain find the
        // port closed, and the detection ends as when the user disconnects.
        QCOMPARE(detected.size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(detected.size(), 1, 5000);
        QCOMPARE(detected.at(0), false);
        QTRY_COMPARE(rig.boxes(shown::en("tip"), shown::en("app_mode_tip")), 1);
    } else {
        QVERIFY(rig.requests.isEmpty());
    }
}

// A slider storm on the GUI thread, a held jog on the tick and a long online-run frame
// list on the worker at once: the simulator must see only whole, well-formed frames.
void TestConnectionE2E::framesFromThreeThreadsArriveWhole()
{
    SimRig rig;
    QVERIFY(rig.connect());
    QCOMPARE(rig.framesWithCommand(12), 1);
    rig.sim->clearFrames();

    rig.window->lineEdit_time->setText(QStringLiteral("30"));
    for (int i = 0; i < 20; ++i)
        rig.window->addAction();
    rig.window->checkBox->setChecked(true);
    rig.window->Button_Run->click();
    QVERIFY(rig.window->isRunningOnline());

    rig.window->tabWidget->setCurrentIndex(1);
    rig.window->handleControlPressed(4);
    QElapsedTimer clock;
    clock.start();
    int value = 600;
    while (clock.elapsed() < 1500) {
        rig.window->servo2Slider->setValue(value);
        value = value == 2400 ? 600 : value + 1;
        QCoreApplication::processEvents();
    }
    rig.window->handleControlReleased(4);
    rig.window->Button_Run->click();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.window->isRunningOnline(), 3000);

    QVERIFY(rig.sim->garbageReceived().isEmpty());
    int jog = 0, moves = 0;
    for (const ArmSim::ReceivedFrame &f : rig.sim->frames()) {
        QVERIFY2(f.problem.isEmpty(), qPrintable(f.problem));
        const int command = quint8(f.bytes[3]);
        jog += command == 4;
        moves += command == 3 && f.bytes.size() == 25;
    }
    QVERIFY(jog > 5);
    QVERIFY(moves > 5);
}

// The cable is pulled (the board's device goes away) and plugged in again (a new board at
// the same name): the window opens it, detects the controller anew and says so.
void TestConnectionE2E::portThatComesBackIsOpenedAgain()
{
    SimRig rig(2);
    MainWindow &w = *rig.window;
    QVERIFY(rig.connect());
    rig.sim->vanish();
    QTRY_VERIFY_WITH_TIMEOUT(w.rememberedPort().isEmpty(), 2000);
    QVERIFY(w.watchingLostPort());
    QVERIFY(!w.link().isOpen());

    rig.startSimulator(1);
    QTRY_VERIFY_WITH_TIMEOUT(rig.framesWithCommand(proto::CMD_RESET) == 1, 5000);
    QCOMPARE(w.currentServoType(), 1);
    QCOMPARE(w.slider_servo1->minimum(), 600);
    QVERIFY(w.link().isOpen());
    QCOMPARE(w.rememberedPort(), rig.linkPath);
    QVERIFY(!w.watchingLostPort());
    QVERIFY(showsImage(w.connectImg, QStringLiteral(":/images/connect.png")));
    QCOMPARE(w.serialComboBox->currentText(), rig.linkPath);
    QVERIFY(w.toast()->isShow);
    QCOMPARE(shown::toastText(w), shown::en("reconnecting").replace(QStringLiteral("{}"), rig.linkPath));
    QVERIFY(rig.requests.isEmpty());
    // Connected as after the user's own choice: the selector offers the disconnect.
    w.showSerialPort();
    QCOMPARE(w.serialComboBox->count(), 1);
    QCOMPARE(w.serialComboBox->itemText(0), shown::en("disconnect"));
}

void TestConnectionE2E::nothingComesBackAfterTheUsersSay_data()
{
    QTest::addColumn<QString>("say");
    QTest::newRow("the user disconnected") << QStringLiteral("disconnect");
    QTest::newRow("the port was lost while a detection failed") << QStringLiteral("lost in detection");
}

// After the user's own disconnect, or a failed detection the user started, a board that
// appears at the same name is left alone until the user chooses it.
void TestConnectionE2E::nothingComesBackAfterTheUsersSay()
{
    QFETCH(QString, say);
    SimRig rig;
    MainWindow &w = *rig.window;
    if (say == QLatin1String("disconnect")) {
        QVERIFY(rig.connect());
        w.showSerialPort();
        w.serialComboBox->setCurrentIndex(0);
        QVERIFY(!w.link().isOpen());
        rig.sim->vanish();
    } else {
        rig.sim->setFault(ArmFault::Silent);
        QVERIFY(rig.choosePort());
        QTRY_VERIFY(rig.framesWithCommand(proto::CMD_READ_VER) >= 1);
        rig.sim->vanish();
        QTRY_VERIFY_WITH_TIMEOUT(w.watchingLostPort(), 2000);
        // The detection uses up its tries on the closed port and ends the watch.
        QTRY_COMPARE_WITH_TIMEOUT(rig.boxes(shown::en("tip"), shown::en("app_mode_tip")), 1, 5000);
    }
    QVERIFY(!w.watchingLostPort());
    rig.startSimulator(1);
    // Nothing is awaited here but the lack of an event: several listings' worth of time.
    QTest::qWait(1000);
    QVERIFY(!w.link().isOpen());
    QVERIFY(w.rememberedPort().isEmpty());
    QVERIFY(rig.sim->frames().isEmpty());
    // Choosing the port again opens it and detects anew.
    QVERIFY(rig.connect());
    QCOMPARE(w.currentServoType(), 1);
}

// A board comes back at the lost port's name but no controller answers: the detection
// gives up with its one box, and the port is not opened again and again.
void TestConnectionE2E::portBackWithoutAControllerGivesOneBox()
{
    SimRig rig;
    MainWindow &w = *rig.window;
    QVERIFY(rig.connect());
    rig.sim->vanish();
    QTRY_VERIFY_WITH_TIMEOUT(w.watchingLostPort() && w.rememberedPort().isEmpty(), 2000);

    rig.startSimulator(1, ArmFault::Silent);
    QTRY_VERIFY_WITH_TIMEOUT(rig.framesWithCommand(proto::CMD_READ_VER) >= 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.boxes(shown::en("tip"), shown::en("app_mode_tip")), 1, 6000);
    QVERIFY(!w.link().isOpen());
    QVERIFY(!w.watchingLostPort());
    QCOMPARE(rig.framesWithCommand(proto::CMD_READ_VER), 20);
    QTest::qWait(1000);
    QCOMPARE(rig.requests.size(), 1);
    QCOMPARE(rig.framesWithCommand(proto::CMD_READ_VER), 20);
    QVERIFY(!w.link().isOpen());
}

QTEST_MAIN(TestConnectionE2E)
#include "tst_connection_e2e.moc"
