// Connecting to the controller: the port selector, detection, and loss of the port.
#include "mainwindow.h"

#include "combobox.h"
#include "diag.h"
#include "languagetool.h"
#include "protocol.h"

#include <QPixmap>

void MainWindow::initConnectionSignals()
{
    connect(serialComboBox, &ComboBox::clicked, this, &MainWindow::showSerialPort);
    connect(serialComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::serialComboBoxChange);
    connect(this, &MainWindow::versionReadSignal, this, &MainWindow::handReadVersion);
    connect(this, &MainWindow::disconnectSignal, this, &MainWindow::handleDisconnect);
}

QString MainWindow::rememberedPort() const
{
    std::lock_guard<std::mutex> lock(curPortMutex);
    return curPort;
}

std::pair<QString, quint64> MainWindow::rememberedOpening() const
{
    std::lock_guard<std::mutex> lock(curPortMutex);
    return {curPort, curPortOpening};
}

void MainWindow::setRememberedPort(const QString &port)
{
    std::lock_guard<std::mutex> lock(curPortMutex);
    curPort = port;
    curPortOpening = port.isEmpty() ? 0 : ++portOpenings;
}

void MainWindow::showSerialPort()
{
    isComUpdating = true;
    serialComboBox->clear();
    serialComList.clear();
    if (portIsOpen()) {
        serialComboBox->addItem(tr_(QStringLiteral("disconnect")));
    } else {
        serialComList = listPorts();
        serialComboBox->addItems(serialComList);
    }
    serialComboBox->setCurrentIndex(-1);
    isComUpdating = false;
}

void MainWindow::serialComboBoxChange(int index)
{
    if (index == -1 || isComUpdating)
        return;
    if (portIsOpen()) {
        forgetPort();
        return;
    }
    if (index >= serialComList.size()) {
        // The entry is no port of the last listing (the list changed under the selector).
        showPortError(QStringLiteral("no port at this entry; open the list again"));
        return;
    }
    const QString device = serialComList.at(index);
    QString error;
    if (!comPort->open(device, &error)) {
        showPortError(error);
        return;
    }
    connectStatusImgShow(true);
    setRememberedPort(device);
    taskQueue.put(READ_VERSION);
}

void MainWindow::showPortError(const QString &why)
{
    tell(tr_(QStringLiteral("serial_erro")),
         tr_(QStringLiteral("serial_erro_tip")).replace(QStringLiteral("{}"), why));
}

// Closes the port and shows the window unconnected, with no port remembered for the
// presence check.
void MainWindow::forgetPort()
{
    comPort->close();
    serialComboBox->setCurrentIndex(-1);
    connectStatusImgShow(false);
    setRememberedPort(QString());
}

void MainWindow::connectStatusImgShow(bool connect)
{
    connectImg->setPixmap(QPixmap(connect ? QStringLiteral(":/images/connect.png")
                                          : QStringLiteral(":/images/disconnect.png")));
}

// Worker, task "CMD_11": up to 20 tries of 100 ms at least, so a silent controller is
// given up after about 2 s. A disconnect or a loss meanwhile leaves the remaining tries
// without reply, and the user is told that no controller answered. Once another port has
// been chosen, though, the tries would probe that port, whose own detection is queued
// behind this one: the detection ends there, unreported.
void MainWindow::readVersion()
{
    const quint64 opening = rememberedOpening().second;
    servoType = 0;
    for (int attempt = 0; attempt < 20 && servoType.load() == 0; ++attempt) {
        if (choiceMadeSince(opening))
            return;
        // Bytes already waiting (a reply meant for an earlier opening, a board's start-up
        // chatter) would be read as the answer: each probe starts on an empty line.
        const std::optional<QByteArray> reply = askController(proto::CMD_READ_VER);
        if (!reply)
            return;
        const std::optional<int> type = proto::readVersionReply(*reply);
        if (type) {
            servoType = *type;
            emit versionReadSignal(true, opening);
            break;
        }
    }
    if (servoType.load() == 0)
        emit versionReadSignal(false, opening);
}

// A verdict about an earlier choice reaches the window after the user has chosen a port
// again: the port chosen since is neither reset nor closed by it.
void MainWindow::handReadVersion(bool flag, quint64 opening)
{
    if (choiceMadeSince(opening))
        return;
    if (flag) {
        resetArm();
        return;
    }
    forgetPort();
    showInfo(QStringLiteral("tip"), QStringLiteral("app_mode_tip"));
}

// Whether a port has been chosen after the choice `opening` (0: none was chosen then).
bool MainWindow::choiceMadeSince(quint64 opening) const
{
    const quint64 now = rememberedOpening().second;
    return now != 0 && now != opening;
}

// Tick, every fifth run. The port is taken with its opening before the (slow) listing, so
// that the report names what was looked for even if the user chooses anew meanwhile.
void MainWindow::presenceCheck()
{
    const auto [port, opening] = rememberedOpening();
    if (port.isEmpty())
        return;
    if (!listPorts().contains(port))
        emit disconnectSignal(port, opening);
}

// The link closed `port` by itself. When a port is open again by now, the user has
// chosen one since and the loss is old news.
void MainWindow::linkLost(const QString &port)
{
    const auto [remembered, opening] = rememberedOpening();
    if (portIsOpen() || remembered != port)
        return;
    emit disconnectSignal(port, opening);
}

void MainWindow::handleDisconnect(const QString &port, quint64 opening)
{
    // Several checks may report the same loss before the first report is handled, and a
    // report may come after the user has chosen a port again.
    if (rememberedOpening() != std::make_pair(port, opening))
        return;
    forgetPort();
    diag::line(QStringLiteral("port lost"));
}
