// Connecting to the controller: the port selector, detection, and loss of the port.
#include "mainwindow.h"

#include "combobox.h"
#include "diag.h"
#include "dialogs.h"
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

void MainWindow::setRememberedPort(const QString &port)
{
    std::lock_guard<std::mutex> lock(curPortMutex);
    curPort = port;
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
    if (index >= serialComList.size())
        return;
    const QString device = serialComList.at(index);
    QString error;
    if (!comPort->open(device, &error)) {
        dialogs::information(this, tr_(QStringLiteral("serial_erro")),
                             tr_(QStringLiteral("serial_erro_tip")).replace(QStringLiteral("{}"), error));
        return;
    }
    connectStatusImgShow(true);
    setRememberedPort(device);
    taskQueue.put(READ_VERSION);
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
// given up after about 2 s.
void MainWindow::readVersion()
{
    servoType = 0;
    for (int attempt = 0; attempt < 20 && servoType.load() == 0; ++attempt) {
        writeComData(proto::CMD_READ_VER, {});
        if (!workerSleep(50))
            return;
        const std::optional<QByteArray> reply = readReply();
        if (!reply)
            return;
        const std::optional<int> type = proto::readVersionReply(*reply);
        if (type) {
            servoType = *type;
            emit versionReadSignal(true);
            break;
        }
    }
    if (servoType.load() == 0)
        emit versionReadSignal(false);
}

void MainWindow::handReadVersion(bool flag)
{
    if (flag) {
        resetArm();
        return;
    }
    forgetPort();
    showInfo(QStringLiteral("tip"), QStringLiteral("app_mode_tip"));
}

// Tick, every fifth run.
void MainWindow::presenceCheck()
{
    const QString port = rememberedPort();
    if (port.isEmpty())
        return;
    if (!listPorts().contains(port))
        emit disconnectSignal();
}

void MainWindow::handleDisconnect()
{
    // Several checks may report the same loss before the first report is handled.
    if (rememberedPort().isEmpty())
        return;
    forgetPort();
    diag::line(QStringLiteral("port lost"));
}
