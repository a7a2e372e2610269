// The online run: the frame list played live from the computer, once or in a loop.
#include "onlinepanel.h"

#include "controllerchannel.h"
#include "protocol.h"
#include "runschedule.h"
#include "usernotices.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <chrono>

namespace {

// The run button's face: the picture of what a click does next, with the same picture
// when hovered.
QString runFace(const QString &picture)
{
    return QStringLiteral("QPushButton{border-image: url(%1); font-family: \"Microsoft YaHei\"; "
                          "font-size: 17px; font-weight: bold; color: rgb(255, 255, 255);}"
                          "QPushButton:hover{border-image: url(%1);}")
        .arg(picture);
}

} // namespace

OnlinePanel::OnlinePanel(ControllerChannel &channel, Notices &notices, const Widgets &widgets,
                         std::function<ActionList()> frames)
    : Panel(channel, notices)
    , ui(widgets)
    , frames(std::move(frames))
{
    connect(ui.run, &QPushButton::clicked, this, &OnlinePanel::runOnlineClick);
    // Not remembered between runs of the program: a program never starts fast.
    ui.speed->setRange(runschedule::kMinSpeed, runschedule::kMaxSpeed);
    ui.speed->setSingleStep(runschedule::kSpeedStep);
    ui.speed->setValue(runschedule::kNormalSpeed);
    connect(ui.speed, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int percent) { onlineSpeed = percent; });
}

void OnlinePanel::retranslate()
{
    ui.loop->setText(tr_(QStringLiteral("loop")));
    ui.speed->setPrefix(tr_(QStringLiteral("speed")) + QLatin1Char(' '));
}

void OnlinePanel::setRunFace(bool running)
{
    ui.run->setStyleSheet(runFace(running ? QStringLiteral(":/images/pause-online.png")
                                          : QStringLiteral(":/images/play-online.png")));
}

void OnlinePanel::runOnlineClick()
{
    if (!connectedOrSay())
        return;
    if (frames().isEmpty()) {
        notices.showInfo(QStringLiteral("runonline"), QStringLiteral("add_action_first"));
        return;
    }
    if (!channel.isRunningOnline()) {
        channel.setRunningOnline(true);
        onlineRun = ++onlineRunsStarted;
        setRunFace(true);
        queueOnlinePass();
    } else {
        stopOnlineRun();
    }
}

// A pass of the run under way, behind the tasks queued before it.
void OnlinePanel::queueOnlinePass()
{
    {
        std::lock_guard<std::mutex> lock(onlineRunMutex);
        passRuns.push_back(onlineRun.load());
    }
    ++onlinePassesQueued;
    channel.put(ControllerChannel::RUN_ONLINE);
}

// Worker: the run the pass just taken from the queue plays for.
quint64 OnlinePanel::takePassRun()
{
    std::lock_guard<std::mutex> lock(onlineRunMutex);
    if (passRuns.empty())
        return 0;
    const quint64 run = passRuns.front();
    passRuns.pop_front();
    return run;
}

// The pass under way sends nothing more and wakes from its wait at once, so the worker
// takes its next task; the move it queued that still waits for the line is taken back. The
// move the line already carries keeps its own time on the controller. handleRunonlineOver
// finishes the stop.
void OnlinePanel::stopOnlineRun(const std::function<void()> &thenSend)
{
    const bool wasRunning = channel.setRunningOnline(false);
    {
        std::lock_guard<std::mutex> lock(onlineRunMutex);
        onlineRun = 0;
        channel.link().dropRunMoves();
        if (thenSend)
            thenSend();
    }
    channel.wake();
    if (wasRunning)
        setRunFace(false);
}

// Escape, from anywhere in the window: an online run ends at once, and the controller is
// told to stop, which also ends a stored group it plays. The stop goes out next on the
// line, and no move of the run follows it. Without a port there is nothing to stop.
void OnlinePanel::stopPlaying()
{
    if (!channel.isOpen())
        return;
    stopOnlineRun([this] { channel.write(proto::CMD_FULL_ACTION_STOP, {}); });
}

// Worker, task "CMD_2": one pass. Each frame goes out when the durations of all frames
// before it have passed since the start of the pass, measured on a steady clock, so the
// time spent writing and waking never adds up over a long pass. A frame shorter than its
// move's time on the line lasts that time, and a move is queued only once the one before
// has left for the line, so the run never gets ahead of the wire. The speed override is
// read as each frame goes out: a change holds from the next frame, and the frame being
// played keeps the time it was sent with. The pass plays while its run goes on and the
// port it started on is the open one.
void OnlinePanel::downloadRunonline()
{
    using Clock = std::chrono::steady_clock;
    const ActionList pass = frames();
    lastPassEmpty = pass.isEmpty();
    const quint64 run = takePassRun();
    const quint64 opening = channel.rememberedOpening().second;
    const auto stopped = [this, run] { return run == 0 || onlineRun.load() != run; };
    auto due = Clock::now();
    for (int index = 0; index < pass.size(); ++index) {
        const int speed = onlineSpeed.load();
        ActionInfo frame = pass.at(index);
        const qint64 lasts = runschedule::scaled(frame.duration, speed);
        frame.duration = runschedule::moveTime(frame.duration, speed);
        const proto::Params move = proto::frameMove(frame.duration, frame.servoPos);
        const int moveBytes = proto::kFrameOverhead + int(move.size());
        channel.link().waitForRunRoom(moveBytes);
        {
            std::lock_guard<std::mutex> lock(onlineRunMutex);
            if (stopped() || !channel.isOpen() || channel.rememberedOpening().second != opening)
                break;
            channel.link().writeRunData(proto::CMD_MULT_SERVO_MOVE, move);
        }
        emit runonlineSetIndexSignal(index);
        const Clock::time_point frameDue = due;
        due = runschedule::after(due, lasts);
        if (due != Clock::time_point::max())
            due = std::max(due, frameDue + channel.link().lineTime(moveBytes));
        if (!channel.sleepUntil(due, stopped))
            return;
        if (stopped())
            break;
    }
    emit runonlineOverSignal();
}

void OnlinePanel::runonlineSetIndex(int index)
{
    emit rowPlayed(index);
}

void OnlinePanel::handleRunonlineOver()
{
    // A start clicked while a stopped pass was still finishing queued a pass of its own;
    // that later pass carries the run on, and its end decides how the run goes on.
    if (onlinePassesQueued > 0)
        --onlinePassesQueued;
    if (onlinePassesQueued > 0)
        return;
    if (!channel.isOpen()) {
        channel.setRunningOnline(false);
        onlineRun = 0;
        notices.showInfo(QStringLiteral("runonline_stop"), QStringLiteral("disconnect_to_stop"));
        setRunFace(false);
        return;
    }
    // A pass with nothing to play ends the run rather than queueing pass after empty pass.
    if (ui.loop->isChecked() && channel.isRunningOnline() && !lastPassEmpty.load()) {
        queueOnlinePass();
        emit runonlineSetIndexSignal(0);
        return;
    }
    channel.setRunningOnline(false);
    onlineRun = 0;
    const QString over = tr_(QStringLiteral("runonline_over"));
    notices.tell(over, over);
    setRunFace(false);
}
