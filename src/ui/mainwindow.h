#pragma once

#include "actioninfo.h"
#include "controllerchannel.h"
#include "controllerlink.h"
#include "usernotices.h"
#include "frameundo.h"
#include "jogstate.h"
#include "keyboardstate.h"
#include "portwatch.h"
#include "taskqueue.h"
#include "ticker.h"
#include "ui_vexlo.h"

#include <QImage>
#include <QList>
#include <QSignalBlocker>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class QCloseEvent;
class QKeyEvent;
class QShowEvent;
class QLabel;
class QPushButton;
class QSlider;
class QTableWidgetItem;
class QUndoStack;
class DevSlider;
class KeyDetect;
class SpinBox;
class ToastTip;
class ServosPanel;
class DeviationPanel;
class JogPanel;
class ConnectionPanel;
class StoredPanel;
class FilesPanel;
class OnlinePanel;
namespace handplaced {
class TextRoom;
}

// The one window: it wires the widgets of the form to the link, the worker and the tick.
// Its implementation is split by concern over the mw_*.cpp files.
class MainWindow : public QWidget, public Ui_Form, private FrameListOwner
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
    const ActionList &actions() const { return actionsInfo; }
    int currentServoType() const { return channel->servoType(); }
    bool isRunningOnline() const { return channel->isRunningOnline(); }
    QString language() const { return notices->language(); }
    QString rememberedPort() const;
    // The remembered port with the count of its choice (0 when none is remembered).
    std::pair<QString, quint64> rememberedOpening() const { return channel->rememberedOpening(); }
    ControllerLink &link() { return channel->link(); }
    ToastTip *toast() const { return notices->toastTip(); }
    bool tickStopped() const;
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
    // Language (mainwindow.cpp)
    void lanComboBoxChange(int index);
    void changeLanguage();

    // Connection
    void showSerialPort();

    // Servo channels
    void resetArm();
    // The worker's read-backs, each to the concern it belongs to.
    void read_change_ui(const QString &code, const QList<int> &values);

    // Deviations
    void readDeviation();
    void downloadDeviation();

    // Coordinate jog
    void handleControlPressed(int index);
    void handleControlReleased(int index);
    void zMinusPressed();
    void zMinusReleased();

    // Action list (mw_actionlist.cpp)
    void addAction();
    void updateAction();
    void insertAction();
    void deleteAction();
    void deleteAllAction();
    void moveUpAction();
    void moveDownAction();
    void readAngle();
    void setSelectCurrentRow(int row);
    void updateActionArgs(int index);
    void updateIndexs();
    void updateTotalDuration();
    void updateTableByActions();
    bool deleteAllActionConfirm(bool ask);
    void sendActionItemCmd(const ActionInfo &frame);
    void handleReadAngleOver(const QList<int> &values);
    // Ctrl+Z, and Ctrl+Shift+Z or Ctrl+Y: every change to the frame list is taken back
    // and made again in turn.
    void undoEdit();
    void redoEdit();
    void tableCellChanged(int row, int column);
    void actionSelect(QTableWidgetItem *item);
    void updateSlidersByValue(int index);
    void tableChanged(int row, int column);

    // Action files
    bool openxmlActionFileUpdate(const QString &path, bool integrate);

    // Stored groups
    void downloadClick();
    void eraseAll();

    // Online run
    void runOnlineClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Construction (mainwindow.cpp)
    void construct();
    void initVaries();
    void initViews();
    void showArmPicture();
    void fitSmallerScreens();
    void buildPanels();
    void wirePanels();
    // The panel's signal is emitted as the window's, on the panel's thread.
    template <typename Panel, typename Signal, typename WindowSignal>
    void relay(Panel *panel, Signal signal, WindowSignal windowSignal)
    {
        connect(panel, signal, this, windowSignal, Qt::DirectConnection);
    }
    void initSignal();
    void initActionListSignals();
    void setLanguage(const QString &code);

    // The worker and the tick (mainwindow.cpp)
    void handleTimer();
    void stopBackground();

    // Worker tasks
    void handleReadAngle();

    // Helpers
    bool connectedOrSay();
    bool timeEntryDuration(qint64 *duration) const;
    QSignalBlocker quietTable();
    QList<QWidget *> openEditors() const;
    void finishDurationEdit();
    void durationEditEnded();
    void fillRowCells(int row, const ActionInfo &frame);
    void renumberFrom(int first);
    // Who makes an edit of the frame list (see pushEdit).
    enum class EditBy { User, Program };
    void appendFrameRow(const ActionInfo &frame, EditBy by);
    void swapWithNext(int first, int mark);
    void fillRows(int first, int count);
    void clearMarker();
    bool undoRefused();
    // The frame list's owner, for the undo commands.
    void editFrames(const std::function<void(ActionList &)> &edit) override;
    void framesChanged(const FrameChange &change, int mark) override;
    void applyLoadedFrames(const ActionList &frames, bool integrate);
    ActionList actionsSnapshot() const;
    // Every edit of the frame list goes on the undo stack here. An edit the user makes
    // lands once the user's open duration edit has reached the frame it was typed for (as a
    // step of its own); one the program makes on its own (a frame read back from the arm)
    // leaves the editor open. `make` builds the command from the list as it is by then, or
    // gives none when the edit would change nothing: such a step would only throw away
    // what can be redone.
    template <typename Make>
    void pushEdit(Make make, EditBy by = EditBy::User)
    {
        if (by == EditBy::User)
            finishDurationEdit();
        if (QUndoCommand *command = make())
            undoStack->push(command);
    }

    // ---- window state ----
    // Declared first, so it goes last: the panels' tasks run on its worker.
    std::unique_ptr<ControllerChannel> channel;
    std::unique_ptr<Notices> notices;
    std::unique_ptr<ServosPanel> servos;
    std::unique_ptr<DeviationPanel> deviations;
    std::unique_ptr<JogPanel> jog;
    std::unique_ptr<ConnectionPanel> connection;
    std::unique_ptr<StoredPanel> stored;
    std::unique_ptr<FilesPanel> files;
    std::unique_ptr<OnlinePanel> online;
    // Handed to the connection panel as it is built.
    PortEntryLister portLister;
    ActionList actionsInfo;
    // Row of the current-frame marker, so marking touches only the old and the new cell.
    int markerRow = -1;
    // Set while a user's duration edit reaches its frame.
    bool applyingEdit = false;
    // Set when the marker moved while the user was typing a duration, so that the current
    // row follows it once the edit ends.
    bool markedDuringEdit = false;
    // Every change to the frame list, for undo; kept until the program closes.
    std::unique_ptr<QUndoStack> undoStack;

    // Values the worker takes when a task starts, mirrored from GUI-owned widgets. The frame
    // list itself is not mirrored: the GUI thread writes it only while holding this lock.
    mutable std::mutex actionsMutex;

    // The first tab's picture of the arm, scaled to its label while the window is built.
    std::future<QImage> armPicture;
    qreal armPictureRatio = 1.0;
    // Widens the texts placed by hand that a language makes longer than their places.
    std::unique_ptr<handplaced::TextRoom> textRoom;
};
