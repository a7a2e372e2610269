// Connecting to the controller: the port selector, detection, and loss of the port.
#include "connectionpanel.h"

#include "combobox.h"
#include "controllerchannel.h"
#include "diag.h"
#include "protocol.h"
#include "usernotices.h"

#include <QLabel>
#include <QPixmap>

ConnectionPanel::ConnectionPanel(ControllerChannel &channel, Notices &notices, const Widgets &widgets,
                                 PortEntryLister lister)
    : Panel(channel, notices)
    , serialComboBox(widgets.ports)
    , connectImg(widgets.plug)
    , listPorts(std::move(lister))
{
    connect(serialComboBox, &ComboBox::clicked, this, &ConnectionPanel::showSerialPort);
    connect(serialComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ConnectionPanel::serialComboBoxChange);
    connect(&channel, &ControllerChannel::lost, this, &ConnectionPanel::linkLost);
}

void ConnectionPanel::retranslate()
{
    if (portWatch.watching())
        showWaitingForPort();
}

void ConnectionPanel::showSerialPort()
{
    isComUpdating = true;
    serialComboBox->clear();
    serialComList.clear();
    serialComPorts.clear();
    stopWaitingEntry = -1;
    if (channel.isOpen()) {
        serialComboBox->addItem(tr_(QStringLiteral("disconnect")));
    } else {
        serialComPorts = listPorts();
        serialComList = portNames(serialComPorts);
        serialComboBox->addItems(serialComList);
        // While a lost port is waited for, the list offers to end the wait, also when no
        // port is present at all.
        if (portWatch.watching()) {
            stopWaitingEntry = serialComboBox->count();
            serialComboBox->addItem(waitingText(QStringLiteral("stop_waiting")));
        }
    }
    serialComboBox->setCurrentIndex(-1);
    isComUpdating = false;
}

void ConnectionPanel::serialComboBoxChange(int index)
{
    if (index == -1 || isComUpdating)
        return;
    // Any choice, the disconnect included, is the user's say over the port.
    stopPortWatch();
    if (channel.isOpen()) {
        forgetPort();
        return;
    }
    if (index == stopWaitingEntry) {
        serialComboBox->setCurrentIndex(-1);
        return;
    }
    if (index >= serialComList.size()) {
        // The entry is no port of the last listing (the list changed under the selector).
        showPortError(QStringLiteral("no port at this entry; open the list again"));
        return;
    }
    QString error;
    if (!openPort(serialComPorts.value(index, {serialComList.at(index), QString()}), &error))
        showPortError(error);
}

// Opens `port`, shows it connected and starts the detection; false with the reason when
// the port does not open, leaving everything as it was.
bool ConnectionPanel::openPort(const PortEntry &port, QString *error)
{
    // Choosing a port never starts nor carries on an online run: a run whose port went
    // away has ended, and none of its moves may reach the port opened now.
    emit runMustEnd();
    PortOpenError why;
    if (!channel.link().open(port.name, &why)) {
        *error = portErrorText(why, port.name);
        return false;
    }
    connectStatusImgShow(true);
    curPortSerial = port.serialNumber;
    channel.setRememberedPort(port.name);
    channel.put(ControllerChannel::READ_VERSION);
    return true;
}

// The system's words where they say enough; where they only say "permission", what the
// user can do about it.
QString ConnectionPanel::portErrorText(const PortOpenError &error, const QString &port) const
{
    QString key;
    switch (error.kind) {
    case PortOpenError::Kind::InUse:
        key = QStringLiteral("port_in_use");
        break;
    case PortOpenError::Kind::NoAccess:
#ifdef Q_OS_LINUX
        key = QStringLiteral("port_no_access_dialout");
#else
        key = QStringLiteral("port_no_access");
#endif
        break;
    case PortOpenError::Kind::Other:
        return error.message;
    }
    return tr_(key).replace(QStringLiteral("{}"), port);
}

void ConnectionPanel::showPortError(const QString &why)
{
    notices.tell(tr_(QStringLiteral("serial_erro")),
                 tr_(QStringLiteral("serial_erro_tip")).replace(QStringLiteral("{}"), why));
}

// Closes the port and shows the window unconnected, with no port remembered for the
// presence check. An online run ends with the port it plays to, as with the stop.
void ConnectionPanel::forgetPort()
{
    emit runMustEnd();
    channel.link().close();
    serialComboBox->setCurrentIndex(-1);
    connectStatusImgShow(false);
    channel.setRememberedPort(QString());
}

void ConnectionPanel::connectStatusImgShow(bool connect)
{
    connectImg->setPixmap(QPixmap(connect ? QStringLiteral(":/images/connect.png")
                                          : QStringLiteral(":/images/disconnect.png")));
    connectImg->setToolTip(QString());
}

// The plug while a lost port is waited for: a picture of its own, and the port named in
// its tooltip, in the language shown.
void ConnectionPanel::showWaitingForPort()
{
    connectImg->setPixmap(QPixmap(QStringLiteral(":/images/waiting.png")));
    connectImg->setToolTip(waitingText(QStringLiteral("waiting_port")));
}

// The text of `key` with the port waited for in place of its "{}".
QString ConnectionPanel::waitingText(const QString &key) const
{
    return tr_(key).replace(QStringLiteral("{}"), portWatch.lostPort().name);
}

// Worker, task "CMD_11": up to 20 tries of 100 ms at least, so a silent controller is
// given up after about 2 s. A disconnect or a loss meanwhile leaves the remaining tries
// without reply, and the user is told that no controller answered. Once another port has
// been chosen, though, the tries would probe that port, whose own detection is queued
// behind this one: the detection ends there, unreported.
void ConnectionPanel::readVersion()
{
    const quint64 opening = channel.rememberedOpening().second;
    channel.setServoType(0);
    for (int attempt = 0; attempt < 20 && channel.servoType() == 0; ++attempt) {
        if (channel.choiceMadeSince(opening))
            return;
        // Bytes already waiting (a reply meant for an earlier opening, a board's start-up
        // chatter) would be read as the answer: each probe starts on an empty line.
        const std::optional<QByteArray> reply = channel.ask(proto::CMD_READ_VER);
        if (!reply)
            return;
        const std::optional<int> type = proto::readVersionReply(*reply);
        if (type) {
            channel.setServoType(*type);
            emit versionReadSignal(true, opening);
            break;
        }
    }
    if (channel.servoType() == 0)
        emit versionReadSignal(false, opening);
}

// A verdict about an earlier choice reaches the window after the user has chosen a port
// again: the port chosen since is neither reset nor closed by it.
void ConnectionPanel::handReadVersion(bool flag, quint64 opening)
{
    if (channel.choiceMadeSince(opening))
        return;
    if (flag) {
        emit controllerFound();
        return;
    }
    forgetPort();
    // Also when the detection followed a reconnection: a board that came back without a
    // controller answering is not tried again and again.
    stopPortWatch();
    notices.showInfo(QStringLiteral("tip"), QStringLiteral("app_mode_tip"));
}

void ConnectionPanel::tick()
{
    if (++checkComCnt >= 5) {
        checkComCnt = 0;
        presenceCheck();
    }
}

// Tick, every fifth run. The port is taken with its opening before the (slow) listing, so
// that the report names what was looked for even if the user chooses anew meanwhile. The
// same listing serves the watch for a lost port.
void ConnectionPanel::presenceCheck()
{
    const auto [port, opening] = channel.rememberedOpening();
    const bool watching = watchingPort.load();
    if (port.isEmpty() && !watching)
        return;
    const PortEntries present = listPorts();
    if (!port.isEmpty() && !portNames(present).contains(port)) {
        lossListed = opening;
        emit disconnectSignal(port, opening);
    }
    if (watching)
        QMetaObject::invokeMethod(this, [this, present] { watchPorts(present); },
                                  Qt::QueuedConnection);
}

// When a port is open again by now, the user has chosen one since and the loss is old
// news.
void ConnectionPanel::linkLost(const QString &port)
{
    const auto [remembered, opening] = channel.rememberedOpening();
    if (channel.isOpen() || remembered != port)
        return;
    emit disconnectSignal(port, opening);
}

void ConnectionPanel::handleDisconnect(const QString &port, quint64 opening)
{
    // Several checks may report the same loss before the first report is handled, and a
    // report may come after the user has chosen a port again.
    if (channel.rememberedOpening() != std::make_pair(port, opening))
        return;
    const PortEntry lost{port, curPortSerial};
    forgetPort();
    diag::line(QStringLiteral("port lost"));
    // A board that reset (its servos drew too much current) comes back a moment later.
    portWatch.watch(lost, PortWatch::Clock::now(), lossListed.load() == opening);
    watchingPort = true;
    showWaitingForPort();
}

// Ends the wait for a lost port; the plug shows the port's state again.
void ConnectionPanel::stopPortWatch()
{
    portWatch.stop();
    if (watchingPort.exchange(false))
        connectStatusImgShow(channel.isOpen());
}

void ConnectionPanel::setLostPortPatience(std::chrono::milliseconds patience)
{
    portWatch.setGiveUpAfter(patience);
}

// The ports the tick listed while a lost port is watched for. The loss ended the online
// run; the port is opened only once its pass is over, so that nothing of the stopped run
// reaches the arm.
void ConnectionPanel::watchPorts(const PortEntries &present)
{
    if (!portWatch.watching() || channel.isOpen())
        return;
    if (portWatch.givenUp(PortWatch::Clock::now())) {
        const QString notice = waitingText(QStringLiteral("waiting_over"));
        stopPortWatch();
        notices.toastText(QStringLiteral("info"), notice);
        return;
    }
    const std::optional<PortEntry> back = portWatch.seen(present, PortWatch::Clock::now());
    if (!back)
        return;
    if (passStillPlaying && passStillPlaying()) {
        emit runMustEnd();
        return;
    }
    QString error;
    if (!openPort(*back, &error)) {
        // The system may not have opened a port that just appeared up to its users yet.
        if (!portWatch.openFailed(PortWatch::Clock::now())) {
            stopPortWatch();
            showPortError(error);
        }
        return;
    }
    stopPortWatch();
    showPortInSelector(back->name);
    notices.toastText(QStringLiteral("info"),
                      tr_(QStringLiteral("reconnecting")).replace(QStringLiteral("{}"), back->name));
}

// The selector shows `device` chosen, as after the user's own choice of it.
void ConnectionPanel::showPortInSelector(const QString &device)
{
    isComUpdating = true;
    serialComboBox->clear();
    stopWaitingEntry = -1;
    serialComList = QStringList{device};
    serialComPorts = PortEntries{{device, curPortSerial}};
    serialComboBox->addItems(serialComList);
    serialComboBox->setCurrentIndex(0);
    isComUpdating = false;
}
