#pragma once

#include "actioninfo.h"
#include "panel.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

class QCheckBox;
class QPushButton;
class QSpinBox;

// The online run: the frame list played live from the computer, once or in a loop, at
// the speed chosen; and the stop (the run button, Escape, a loss, closing).
//
// Threads: the button, the loop box and the speed box are the GUI thread's, as are
// onlinePassesQueued and onlineRunsStarted. downloadRunonline runs on the worker. The two
// share the channel's run flag, onlineRun and onlineSpeed (atomics), lastPassEmpty
// (written by the worker before it reports the pass's end), and passRuns, under
// onlineRunMutex; the frames come from the editor's guarded snapshot.
class OnlinePanel : public Panel
{
    Q_OBJECT
public:
    struct Widgets {
        QPushButton *run; // Button_Run
        QCheckBox *loop;  // checkBox
        QSpinBox *speed;  // spinBox_speed
    };
    OnlinePanel(ControllerChannel &channel, Notices &notices, const Widgets &widgets,
                std::function<ActionList()> frames);

    // Worker task "CMD_2": one pass.
    void downloadRunonline();
    // Ends the online run at once (see onlineRunMutex); `thenSend` writes what must follow
    // the run's last move.
    void stopOnlineRun(const std::function<void()> &thenSend = {});
    // Escape: stops whatever the arm is playing.
    void stopPlaying();
    // Whether a pass is queued or playing, a stopped run's included.
    bool passesQueued() const { return onlinePassesQueued > 0; }
    void retranslate();

public slots:
    void runOnlineClick();
    void runonlineSetIndex(int index);
    void handleRunonlineOver();

signals:
    // Worker: the pass plays frame `row`; the pass is over.
    void runonlineSetIndexSignal(int row);
    void runonlineOverSignal();
    // GUI thread: the frame list's marker goes to `row`.
    void rowPlayed(int row);

private:
    void setRunFace(bool running);
    void queueOnlinePass();
    quint64 takePassRun();

    Widgets ui;
    std::function<ActionList()> frames;
    // Set by the worker before it reports the end of a pass that had no frame to play.
    std::atomic<bool> lastPassEmpty{false};
    // The online run's speed override in percent, as the worker reads it for each frame.
    std::atomic<int> onlineSpeed{100};
    // Passes of the online run queued and not yet over. The end of a pass that another
    // queued pass follows decides nothing, so a run never has two chains.
    int onlinePassesQueued = 0;
    // The online run under way, by its count of starts (0: none). A pass plays for the run
    // that queued it, and only while that run is the one under way: a stop, a loss or a
    // choice of port ends it, and a later start is a run of its own.
    std::atomic<quint64> onlineRun{0};
    quint64 onlineRunsStarted = 0;
    // Held while a pass checks that its run goes on and queues its move, and while a run is
    // ended; so once a run has ended, no move of it is queued, and whatever the stop sends
    // follows the run's last move. It guards passRuns too.
    std::mutex onlineRunMutex;
    // The run each queued pass plays for, in the order the passes were queued.
    std::deque<quint64> passRuns;
};
