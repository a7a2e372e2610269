#pragma once

#include "actioninfo.h"
#include "controllerchannel.h"
#include "keyboardstate.h"
#include "portlist.h"
#include "ui_vexlo.h"
#include "usernotices.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <utility>

class QCloseEvent;
class QKeyEvent;
class QShowEvent;
class ToastTip;
class ActionListPanel;
class ConnectionPanel;
class DeviationPanel;
class FilesPanel;
class JogPanel;
class OnlinePanel;
class ServosPanel;
class StoredPanel;
namespace handplaced {
class TextRoom;
}

// The one window: the form, and the panels that drive it, one per concern, each handed
// the widgets it drives. The window builds them, wires them to one another and to the
// window's signals, hands the key events and the tick on, and switches the language.
//
// Ownership: the channel is declared first and the panels after it, so the panels go
// before it; the destructor stops and joins the channel's worker and tick first, so no
// task or tick runs into a panel that is gone. The panels go before the form's widgets,
// which are the window's children.
class MainWindow : public QWidget, public Ui_Form
{
    Q_OBJECT
public:
    static constexpr const char *kVersion = "2.2";

    // Task codes queued for the worker.
    static inline const QString &RUN_ONLINE = ControllerChannel::RUN_ONLINE;
    static inline const QString &READ_ANGLE = ControllerChannel::READ_ANGLE;
    static inline const QString &ERASE_ALL = ControllerChannel::ERASE_ALL;
    static inline const QString &READ_DEV = ControllerChannel::READ_DEV;
    static inline const QString &DOWNLOAD_DEV = ControllerChannel::DOWNLOAD_DEV;
    static inline const QString &DOWNLOAD_ACTION = ControllerChannel::DOWNLOAD_ACTION;
    static inline const QString &READ_VERSION = ControllerChannel::READ_VERSION;

    // Lists the serial ports present; replaceable so tests can stage ports. The first
    // form gives names alone, the second the ports' serial numbers too.
    using PortLister = std::function<QStringList()>;
    using PortEntryLister = std::function<PortEntries()>;

    explicit MainWindow(QWidget *parent = nullptr);
    // For tests and tools: the window drives `link` instead of a serial port.
    explicit MainWindow(std::unique_ptr<ControllerLink> link, PortLister lister = {},
                        QWidget *parent = nullptr);
    MainWindow(std::unique_ptr<ControllerLink> link, PortEntryLister lister,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    // State read by tests and tools.
    const ActionList &actions() const;
    int currentServoType() const { return channel->servoType(); }
    bool isRunningOnline() const { return channel->isRunningOnline(); }
    QString language() const { return notices->language(); }
    QString rememberedPort() const { return channel->rememberedPort(); }
    // The remembered port with the count of its choice (0 when none is remembered).
    std::pair<QString, quint64> rememberedOpening() const { return channel->rememberedOpening(); }
    ControllerLink &link() { return channel->link(); }
    ToastTip *toast() const { return notices->toastTip(); }
    bool tickStopped() const { return channel->tickStopped(); }
    int pendingTasks() const { return channel->pendingTasks(); }
    int jogX() const;
    int jogY() const;
    int jogZ() const;
    int keyRecordCount() const;
    // Where the window learns whether a key is still down on the keyboard; tests stand in
    // for the window system here.
    void setKeyDownProbe(KeyDownProbe probe);
    // Whether a lost port is being watched for, to be opened again when it comes back.
    bool watchingLostPort() const;
    // How long a lost port is waited for (ten minutes unless a test shortens it).
    void setLostPortPatience(std::chrono::milliseconds patience);

signals:
    // A loss of `port` seen by the presence check or the link; `opening` tells which
    // choice of that port it is about, so a report that comes late is known as such.
    void disconnectSignal(const QString &port, quint64 opening);
    void tooltipShowSignal(const QString &kind, const QString &text);
    void runonlineOverSignal();
    void runonlineSetIndexSignal(int row);
    void read_change_signal(const QString &code, const QList<int> &values);
    void downloadStatusSignal(bool ok);
    void KeyPressSignal();
    void keyReleaseSignal(const QString &key);
    // `opening` tells which choice of a port the detection was about.
    void versionReadSignal(bool ok, quint64 opening);
    void read_offset_signal(bool ok);
    void download_offset_signal(bool ok);

public slots:
    void lanComboBoxChange(int index);
    void changeLanguage();
    // The worker's read-backs, each to the concern it belongs to.
    void read_change_ui(const QString &code, const QList<int> &values);

    // The panels' handlers that tests, benchmarks and tools call, forwarded.
    void showSerialPort();
    void resetArm();
    void readDeviation();
    void downloadDeviation();
    void handleControlPressed(int index);
    void handleControlReleased(int index);
    void zMinusPressed();
    void zMinusReleased();
    void addAction();
    void insertAction();
    void deleteAction();
    void deleteAllAction();
    bool deleteAllActionConfirm(bool ask);
    void moveDownAction();
    void readAngle();
    void setSelectCurrentRow(int row);
    void handleReadAngleOver(const QList<int> &values);
    void undoEdit();
    void redoEdit();
    bool openxmlActionFileUpdate(const QString &path, bool integrate);
    void downloadClick();
    void eraseAll();
    void runOnlineClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void construct();
    void buildPanels();
    void initViews();
    void fitSmallerScreens();
    void showArmPicture();
    void wirePanels();
    void registerTasks();
    // The panel's signal goes out as the window's, on the thread that emits it.
    template <typename Panel, typename Signal, typename WindowSignal>
    void relay(Panel *panel, Signal signal, WindowSignal windowSignal)
    {
        connect(panel, signal, this, windowSignal, Qt::DirectConnection);
    }
    void setLanguage(const QString &code);
    void stopBackground();

    std::unique_ptr<ControllerChannel> channel;
    std::unique_ptr<Notices> notices;
    // Handed to the connection panel as it is built.
    PortEntryLister portLister;
    std::unique_ptr<ServosPanel> servos;
    std::unique_ptr<DeviationPanel> deviations;
    std::unique_ptr<ActionListPanel> editor;
    std::unique_ptr<ConnectionPanel> connection;
    std::unique_ptr<StoredPanel> stored;
    std::unique_ptr<FilesPanel> files;
    std::unique_ptr<OnlinePanel> online;
    std::unique_ptr<JogPanel> jog;

    // The first tab's picture of the arm, scaled to its label while the window is built.
    std::future<QImage> armPicture;
    qreal armPictureRatio = 1.0;
    // Widens the texts placed by hand that a language makes longer than their places.
    std::unique_ptr<handplaced::TextRoom> textRoom;
};
