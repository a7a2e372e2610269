#pragma once

#include "actioninfo.h"
#include "frameundo.h"
#include "panel.h"
#include "protocol.h"

#include <QList>
#include <QSignalBlocker>

#include <functional>
#include <memory>
#include <mutex>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QUndoCommand;
class QUndoStack;
class QWidget;

// The action list editor: the frame list, the table that shows it, the time entry, the
// edit buttons, undo and redo, and the reading of the arm's angles into a new frame.
//
// Threads: the GUI thread owns the list and is its only writer; it changes the list only
// through the undo commands (editFrames), under actionsMutex, so its own reads need no
// lock. Any other thread takes its copy through actionsSnapshot(). handleReadAngle runs on
// the worker and reports through read_change_signal.
class ActionListPanel : public Panel, private FrameListOwner
{
    Q_OBJECT
public:
    struct Widgets {
        QTableWidget *table;   // tableWidget
        QLineEdit *timeEntry;  // lineEdit_time
        QLabel *totalTime;     // label_TotalTime
        QPushButton *add;      // Button_AddAction
        QPushButton *update;   // Button_UpdateAction
        QPushButton *insert;   // Button_InsertAction
        QPushButton *moveUp;   // Button_MoveUpAction
        QPushButton *moveDown; // Button_MoveDownAction
        QPushButton *readAngle; // Button_ReadAngle
        QPushButton *remove;   // Button_DelectAction
        QPushButton *removeAll; // Button_DelectAllAction
        QWidget *keysHost;     // the window, whose keys undo and redo are
    };
    // `pose` gives the six servo positions the sliders show, for a new frame.
    ActionListPanel(ControllerChannel &channel, Notices &notices, const Widgets &widgets,
                    std::function<proto::Positions()> pose);
    ~ActionListPanel() override;

    const ActionList &actions() const { return actionsInfo; }
    // A copy of the frame list, from any thread.
    ActionList actionsSnapshot() const;
    // Worker task "CMD_3".
    void handleReadAngle();
    void retranslate();

public slots:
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
    // The frames of a file read whole: they replace the list, or follow it when
    // `integrate`; either way one step to undo, and row 0 takes the marker.
    void applyLoadedFrames(const ActionList &frames, bool integrate);

signals:
    // Worker: the angles read from the arm.
    void read_change_signal(const QString &code, const QList<int> &values);
    // The sliders are to show `positions` (a frame chosen in the table); the arm is told
    // by the frame's own move.
    void poseChosen(const proto::Positions &positions);

private:
    // Who makes an edit of the frame list (see pushEdit).
    enum class EditBy { User, Program };

    bool timeEntryDuration(qint64 *duration) const;
    QSignalBlocker quietTable();
    QList<QWidget *> openEditors() const;
    void finishDurationEdit();
    void durationEditEnded();
    void fillRowCells(int row, const ActionInfo &frame);
    void renumberFrom(int first);
    void appendFrameRow(const ActionInfo &frame, EditBy by);
    void swapWithNext(int first, int mark);
    void fillRows(int first, int count);
    void clearMarker();
    bool undoRefused();
    void editFrames(const std::function<void(ActionList &)> &edit) override;
    void framesChanged(const FrameChange &change, int mark) override;
    // Every edit of the frame list goes on the undo stack here. An edit the user makes
    // lands once the user's open duration edit has reached the frame it was typed for (as a
    // step of its own); one the program makes on its own (a frame read back from the arm)
    // leaves the editor open. `make` builds the command from the list as it is by then, or
    // gives none when the edit would change nothing: such a step would only throw away
    // what can be redone.
    template <typename Make>
    void pushEdit(Make make, EditBy by = EditBy::User);

    QTableWidget *tableWidget;
    QLineEdit *lineEdit_time;
    QLabel *label_TotalTime;
    std::function<proto::Positions()> sliderPositions;
    ActionList actionsInfo;
    mutable std::mutex actionsMutex;
    // Row of the current-frame marker, so marking touches only the old and the new cell.
    int markerRow = -1;
    // Set while a user's duration edit reaches its frame.
    bool applyingEdit = false;
    // Set when the marker moved while the user was typing a duration, so that the current
    // row follows it once the edit ends.
    bool markedDuringEdit = false;
    // Every change to the frame list, for undo; kept until the program closes.
    std::unique_ptr<QUndoStack> undoStack;
};
