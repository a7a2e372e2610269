// Action groups stored on the controller: download into a slot, run, stop, erase all.
#include "mainwindow.h"

#include "languagetool.h"
#include "protocol.h"

#include <QComboBox>
#include <QPushButton>

namespace {

constexpr int kMaxStoredFrames = 255;
constexpr qint64 kMaxU16 = 65535;

// The controller counts frames in one byte and durations and positions in 16 bits. A group
// that does not fit would be stored in part, overwriting the slot with half a group.
bool fitsController(const ActionList &frames)
{
    if (frames.size() > kMaxStoredFrames)
        return false;
    // Both limits are inclusive: a duration of 65535 fits and 65536 does not. Negative values are
    // refused too, since an unsigned 16-bit field cannot hold them.
    for (const ActionInfo &frame : frames) {
        if (frame.duration < 0 || frame.duration > kMaxU16)
            return false;
        for (int position : frame.servoPos)
            if (position < 0 || position > kMaxU16)
                return false;
    }
    return true;
}

} // namespace

void MainWindow::initStoredSignals()
{
    connect(Button_Download, &QPushButton::clicked, this, &MainWindow::downloadClick);
    connect(Button_RunAction, &QPushButton::clicked, this, &MainWindow::runAction);
    connect(Button_StopAction, &QPushButton::clicked, this, &MainWindow::stopRunAction);
    connect(Button_AllDelect, &QPushButton::clicked, this, &MainWindow::eraseAll);
    connect(comboBox_action, &QComboBox::currentTextChanged, this,
            [this](const QString &text) { slotNumber = text.toInt(); });
    // The signal reports only later changes, so the entry already selected has to be read once
    // here. Text that is not a number gives slot 0.
    slotNumber = comboBox_action->currentText().toInt();
    connect(this, &MainWindow::downloadStatusSignal, this, &MainWindow::downloadStatusShow);
}

void MainWindow::downloadClick()
{
    if (channel->isRunningOnline())
        return;
    if (!connectedOrSay())
        return;
    if (tableWidget->rowCount() == 0) {
        notices->showInfo(QStringLiteral("download"), QStringLiteral("download_add_first"));
        return;
    }
    // Stays disabled while the task is queued and running, so a second click cannot queue the same
    // download again. downloadStatusShow enables it once a result arrives.
    Button_Download->setEnabled(false);
    channel->put(DOWNLOAD_ACTION);
}

// Worker, task "CMD_9": one frame at a time, each acknowledged before the next.
void MainWindow::downloadAction()
{
    // List and slot are each read once, so edits or a new slot choice made during the download
    // cannot mix two groups or spread one over two slots.
    const ActionList frames = actionsSnapshot();
    const int slot = slotNumber.load();
    downloadRefused = false;
    // The port was checked at the click, but it may have closed before the worker reached this
    // task.
    if (!channel->link().isOpen()) {
        emit downloadStatusSignal(false);
        return;
    }
    if (!fitsController(frames)) {
        // Set before the signal goes out, because downloadStatusShow reads it to tell a group that
        // does not fit from a failed transfer.
        downloadRefused = true;
        emit downloadStatusSignal(false);
        return;
    }
    const int count = frames.size();
    for (int index = 0; index < count; ++index) {
        const ActionInfo &frame = frames.at(index);
        // Only what the controller says after this frame counts as its acknowledgement.
        channel->link().discardInput();
        // Every frame repeats the slot and the total, with an index counted from 0: three frames
        // go out as 0, 1 and 2, each with count 3.
        channel->write(proto::CMD_ACTION_DOWNLOAD,
                     proto::downloadFrame(slot, count, index, frame.duration, frame.servoPos));
        if (!channel->sleep(100))
            return;
        const std::optional<QByteArray> ack = channel->readReply();
        // No value and an empty reply are different outcomes: the first ends the task without a
        // status, the second means no acknowledgement came and is reported as a failure.
        if (!ack)
            return;
        if (ack->isEmpty()) {
            emit downloadStatusSignal(false);
            return;
        }
    }
    emit downloadStatusSignal(true);
}

void MainWindow::downloadStatusShow(bool status)
{
    if (status)
        notices->toast(QStringLiteral("success"), QStringLiteral("download_success"));
    else if (downloadRefused.load())
        notices->toast(QStringLiteral("error"), QStringLiteral("download_too_long"));
    else
        notices->toast(QStringLiteral("error"), QStringLiteral("download_fail"));
    Button_Download->setEnabled(true);
}

void MainWindow::runAction()
{
    if (channel->isRunningOnline())
        return;
    if (!connectedOrSay())
        return;
    channel->write(proto::CMD_FULL_ACTION_RUN, proto::runStoredGroup(slotNumber.load()));
}

// Unlike run and erase, this is not refused during an online run. It only writes the stop command
// and leaves the online run's own flag alone.
void MainWindow::stopRunAction()
{
    if (!connectedOrSay())
        return;
    channel->write(proto::CMD_FULL_ACTION_STOP, {});
}

void MainWindow::eraseAll()
{
    if (channel->isRunningOnline())
        return;
    if (!connectedOrSay())
        return;
    // Erasing has to wait for a reply, so it is queued for the worker instead of holding up the
    // window.
    channel->put(ERASE_ALL);
}

// Worker, task "CMD_6".
void MainWindow::deleteAllActionFile()
{
    // Bytes left from earlier writes go out first, so the wait below is not spent on them.
    channel->link().waitForWritten();
    channel->write(proto::CMD_FULL_ACTION_ERASE, {});
    if (!channel->sleep(50))
        return;
    const std::optional<QByteArray> reply = channel->readReply();
    if (!reply)
        return;
    const bool erased = proto::hasEraseAck(*reply);
    // The worker reports through a signal rather than touching widgets, and takes its wording from
    // workerText instead of the text call used on the window's side.
    if (erased)
        emit tooltipShowSignal(QStringLiteral("success"),
                               notices->workerText(QStringLiteral("delete_all_file_success")));
    else
        emit tooltipShowSignal(QStringLiteral("error"), notices->workerText(QStringLiteral("delete_file_fail")));
}
