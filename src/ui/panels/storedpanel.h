#pragma once

#include "actioninfo.h"
#include "panel.h"

#include <atomic>
#include <functional>

class QComboBox;
class QPushButton;

// Action groups stored on the controller: download the frame list into a slot, run a
// slot's group, stop it, erase every slot.
//
// Threads: the buttons and the slot list are the GUI thread's. downloadAction and
// deleteAllActionFile run on the worker; they take the slot from slotNumber (an atomic
// mirror of the list), the frames from the editor's guarded snapshot, and
// downloadRefused, and report through the signals.
class StoredPanel : public Panel
{
    Q_OBJECT
public:
    struct Widgets {
        QPushButton *download; // Button_Download
        QPushButton *run;      // Button_RunAction
        QPushButton *stop;     // Button_StopAction
        QPushButton *eraseAll; // Button_AllDelect
        QComboBox *slotList;   // comboBox_action
    };
    // `frames` gives a copy of the frame list from any thread.
    StoredPanel(ControllerChannel &channel, Notices &notices, const Widgets &widgets,
                std::function<ActionList()> frames);

    // Worker tasks "CMD_9" and "CMD_6".
    void downloadAction();
    void deleteAllActionFile();

public slots:
    void downloadClick();
    void downloadStatusShow(bool status);
    void runAction();
    void stopRunAction();
    void eraseAll();

signals:
    // Worker.
    void downloadStatusSignal(bool ok);
    void tooltipShowSignal(const QString &kind, const QString &text);

private:
    QPushButton *Button_Download;
    std::function<ActionList()> frames;
    std::atomic<int> slotNumber{0};
    // Set by the worker before it reports a download it refused to start because the group
    // cannot be stored whole, so the notice can say why.
    std::atomic<bool> downloadRefused{false};
};
