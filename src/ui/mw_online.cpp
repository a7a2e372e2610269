// The online run: the frame list played live from the computer, once or in a loop.
#include "mainwindow.h"

#include "protocol.h"
#include "runschedule.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>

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

void MainWindow::initOnlineSignals()
{
    connect(Button_Run, &QPushButton::clicked, this, &MainWindow::runOnlineClick);
    connect(this, &MainWindow::runonlineSetIndexSignal, this, &MainWindow::runonlineSetIndex);
    connect(this, &MainWindow::runonlineOverSignal, this, &MainWindow::handleRunonlineOver);
    // Not remembered between runs of the program: a program never starts fast.
    spinBox_speed->setRange(runschedule::kMinSpeed, runschedule::kMaxSpeed);
    spinBox_speed->setSingleStep(runschedule::kSpeedStep);
    spinBox_speed->setValue(runschedule::kNormalSpeed);
    connect(spinBox_speed, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int percent) { onlineSpeed = percent; });
}

void MainWindow::setRunFace(bool running)
{
    Button_Run->setStyleSheet(runFace(running ? QStringLiteral(":/images/pause-online.png")
                                              : QStringLiteral(":/images/play-online.png")));
}

void MainWindow::runOnlineClick()
{
    if (!connectedOrSay())
        return;
    if (tableWidget->rowCount() == 0) {
        showInfo(QStringLiteral("runonline"), QStringLiteral("add_action_first"));
        return;
    }
    if (!runningOnline.load()) {
        runningOnline = true;
        setRunFace(true);
        ++onlinePassesQueued;
        taskQueue.put(RUN_ONLINE);
    } else {
        stopOnlineRun();
    }
}

// The pass under way ends after its current frame's wait.
void MainWindow::stopOnlineRun()
{
    runningOnline = false;
    setRunFace(false);
}

// Escape, from anywhere in the window: an online run ends after its current frame, and the
// controller is told to stop, which also ends a stored group it plays. Without a port
// there is nothing to stop.
void MainWindow::stopPlaying()
{
    if (!portIsOpen())
        return;
    if (runningOnline.load())
        stopOnlineRun();
    writeComData(proto::CMD_FULL_ACTION_STOP, {});
}

// Worker, task "CMD_2": one pass. Each frame goes out when the durations of all frames
// before it have passed since the start of the pass, measured on a steady clock, so the
// time spent writing and waking never adds up over a long pass. The speed override is
// read as each frame goes out: a change holds from the next frame, and the frame being
// played keeps the time it was sent with.
void MainWindow::downloadRunonline()
{
    const ActionList frames = actionsSnapshot();
    lastPassEmpty = frames.isEmpty();
    auto deadline = std::chrono::steady_clock::now();
    for (int index = 0; index < frames.size(); ++index) {
        const int speed = onlineSpeed.load();
        ActionInfo frame = frames.at(index);
        const qint64 lasts = runschedule::scaled(frame.duration, speed);
        frame.duration = runschedule::moveTime(frame.duration, speed);
        sendActionItemCmd(frame);
        emit runonlineSetIndexSignal(index);
        deadline = runschedule::after(deadline, lasts);
        if (!handleTask->sleepUntil(deadline))
            return;
        if (!runningOnline.load())
            break;
    }
    emit runonlineOverSignal();
}

void MainWindow::runonlineSetIndex(int index)
{
    setSelectCurrentRow(index);
}

void MainWindow::handleRunonlineOver()
{
    // A start clicked while a stopped pass was still finishing queued a pass of its own;
    // that later pass carries the run on, and its end decides how the run goes on.
    if (onlinePassesQueued > 0)
        --onlinePassesQueued;
    if (onlinePassesQueued > 0)
        return;
    if (!portIsOpen()) {
        runningOnline = false;
        showInfo(QStringLiteral("runonline_stop"), QStringLiteral("disconnect_to_stop"));
        setRunFace(false);
        return;
    }
    // A pass with nothing to play ends the run rather than queueing pass after empty pass.
    if (checkBox->isChecked() && runningOnline.load() && !lastPassEmpty.load()) {
        ++onlinePassesQueued;
        taskQueue.put(RUN_ONLINE);
        emit runonlineSetIndexSignal(0);
        return;
    }
    runningOnline = false;
    const QString over = tr_(QStringLiteral("runonline_over"));
    tell(over, over);
    setRunFace(false);
}
