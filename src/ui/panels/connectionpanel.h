#pragma once

#include "panel.h"
#include "portlist.h"
#include "portwatch.h"

#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>

class ComboBox;
class QLabel;
struct PortOpenError;

// Connecting to the controller: the port selector, the detection of the controller, the
// plug's picture, and what follows a loss of the port (waiting for it to come back).
//
// Threads: the selector, the plug and the watch are the GUI thread's. readVersion runs on
// the worker and presenceCheck on the tick; they read the port chosen from the channel,
// watchingPort and lossListed (atomics), and call listPorts, which must be callable from
// the tick. What they find reaches the GUI thread through the signals and a queued call.
class ConnectionPanel : public Panel
{
    Q_OBJECT
public:
    using PortEntryLister = std::function<PortEntries()>;
    struct Widgets {
        ComboBox *ports;   // serialComboBox
        QLabel *plug;      // connectImg
    };
    ConnectionPanel(ControllerChannel &channel, Notices &notices, const Widgets &widgets,
                    PortEntryLister lister);

    // Whether a pass of a stopped online run still plays; a port that comes back is opened
    // only once it is over.
    void setPassStillPlaying(std::function<bool()> playing) { passStillPlaying = std::move(playing); }
    // Tick: every fifth run looks for the port.
    void tick();
    // Worker task "CMD_11".
    void readVersion();
    void retranslate();

    bool watchingLostPort() const { return watchingPort.load(); }
    void setLostPortPatience(std::chrono::milliseconds patience);

public slots:
    void showSerialPort();
    void serialComboBoxChange(int index);
    void connectStatusImgShow(bool connect);
    void handReadVersion(bool flag, quint64 opening);
    void handleDisconnect(const QString &port, quint64 opening);
    // The link closed `port` by itself.
    void linkLost(const QString &port);

signals:
    // Worker: the detection's verdict about the choice `opening` of a port.
    void versionReadSignal(bool ok, quint64 opening);
    // Tick or GUI thread: `port`, chosen as `opening`, is gone.
    void disconnectSignal(const QString &port, quint64 opening);
    // A controller answered on the port chosen.
    void controllerFound();
    // A choice of port, the user's disconnect and a loss end any online run at once.
    void runMustEnd();

private:
    void forgetPort();
    void presenceCheck();
    void showPortError(const QString &why);
    QString portErrorText(const PortOpenError &error, const QString &port) const;
    bool openPort(const PortEntry &port, QString *error);
    void watchPorts(const PortEntries &present);
    void stopPortWatch();
    void showWaitingForPort();
    QString waitingText(const QString &key) const;
    void showPortInSelector(const QString &device);

    ComboBox *serialComboBox;
    QLabel *connectImg;
    PortEntryLister listPorts;
    std::function<bool()> passStillPlaying;
    QStringList serialComList;
    // The ports of serialComList with their serial numbers.
    PortEntries serialComPorts;
    // The serial number of the chosen port's device, if the system gave one.
    QString curPortSerial;
    // A lost port waited for, and whether the tick should list ports for it.
    PortWatch portWatch;
    std::atomic<bool> watchingPort{false};
    // The selector's entry that ends the wait for a lost port, or -1 when it offers none.
    int stopWaitingEntry = -1;
    // The choice of a port whose loss a listing showed (the port was missing from it).
    std::atomic<quint64> lossListed{0};
    int checkComCnt = 0; // the tick's alone
    bool isComUpdating = false;
};
