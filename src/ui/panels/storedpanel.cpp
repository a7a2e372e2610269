// Action groups stored on the controller: download into a slot, run, stop, erase all.
#include "storedpanel.h"

#include "controllerchannel.h"
#include "protocol.h"
#include "usernotices.h"

#include <QComboBox>
#include <QPushButton>

namespace {

constexpr int kSlots = 255;
constexpr int kMaxStoredFrames = 255;
constexpr qint64 kMaxU16 = 65535;

// The controller counts frames in one byte and durations and positions in 16 bits. A group
// that does not fit would be stored in part, overwriting the slot with half a group.
bool fitsController(const ActionList &frames)
{
    if (frames.size() > kMaxStoredFrames)
        return false;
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

StoredPanel::StoredPanel(ControllerChannel &channel, Notices &notices, const Widgets &widgets,
                         std::function<ActionList()> frames)
    : Panel(channel, notices)
    , Button_Download(widgets.download)
    , frames(std::move(frames))
{
    QStringList slotNames;
    slotNames.reserve(kSlots);
    for (int slot = 0; slot < kSlots; ++slot)
        slotNames << QString::number(slot);
    widgets.slotList->addItems(slotNames);
    connect(widgets.download, &QPushButton::clicked, this, &StoredPanel::downloadClick);
    connect(widgets.run, &QPushButton::clicked, this, &StoredPanel::runAction);
    connect(widgets.stop, &QPushButton::clicked, this, &StoredPanel::stopRunAction);
    connect(widgets.eraseAll, &QPushButton::clicked, this, &StoredPanel::eraseAll);
    connect(widgets.slotList, &QComboBox::currentTextChanged, this,
            [this](const QString &text) { slotNumber = text.toInt(); });
    slotNumber = widgets.slotList->currentText().toInt();
}

void StoredPanel::downloadClick()
{
    if (channel.isRunningOnline())
        return;
    if (!connectedOrSay())
        return;
    if (frames().isEmpty()) {
        notices.showInfo(QStringLiteral("download"), QStringLiteral("download_add_first"));
        return;
    }
    Button_Download->setEnabled(false);
    channel.put(ControllerChannel::DOWNLOAD_ACTION);
}

// Worker, task "CMD_9": one frame at a time, each acknowledged before the next.
void StoredPanel::downloadAction()
{
    const ActionList group = frames();
    const int slot = slotNumber.load();
    downloadRefused = false;
    if (!channel.isOpen()) {
        emit downloadStatusSignal(false);
        return;
    }
    if (!fitsController(group)) {
        downloadRefused = true;
        emit downloadStatusSignal(false);
        return;
    }
    const int count = group.size();
    for (int index = 0; index < count; ++index) {
        const ActionInfo &frame = group.at(index);
        // Only what the controller says after this frame counts as its acknowledgement.
        const std::optional<QByteArray> ack = channel.ask(
            proto::CMD_ACTION_DOWNLOAD, proto::downloadFrame(slot, count, index, frame.duration, frame.servoPos), 100);
        if (!ack)
            return;
        if (ack->isEmpty()) {
            emit downloadStatusSignal(false);
            return;
        }
    }
    emit downloadStatusSignal(true);
}

void StoredPanel::downloadStatusShow(bool status)
{
    if (status)
        notices.toast(QStringLiteral("success"), QStringLiteral("download_success"));
    else if (downloadRefused.load())
        notices.toast(QStringLiteral("error"), QStringLiteral("download_too_long"));
    else
        notices.toast(QStringLiteral("error"), QStringLiteral("download_fail"));
    Button_Download->setEnabled(true);
}

void StoredPanel::runAction()
{
    if (channel.isRunningOnline())
        return;
    if (!connectedOrSay())
        return;
    channel.write(proto::CMD_FULL_ACTION_RUN, proto::runStoredGroup(slotNumber.load()));
}

void StoredPanel::stopRunAction()
{
    if (!connectedOrSay())
        return;
    channel.write(proto::CMD_FULL_ACTION_STOP, {});
}

void StoredPanel::eraseAll()
{
    if (channel.isRunningOnline())
        return;
    if (!connectedOrSay())
        return;
    channel.put(ControllerChannel::ERASE_ALL);
}

// Worker, task "CMD_6". An acknowledgement left in the input by an earlier erase that
// answered late is dropped first (ask() does): it does not answer this one.
void StoredPanel::deleteAllActionFile()
{
    const std::optional<QByteArray> reply = channel.ask(proto::CMD_FULL_ACTION_ERASE);
    if (!reply)
        return;
    if (proto::hasEraseAck(*reply))
        emit tooltipShowSignal(QStringLiteral("success"),
                               notices.workerText(QStringLiteral("delete_all_file_success")));
    else
        emit tooltipShowSignal(QStringLiteral("error"), notices.workerText(QStringLiteral("delete_file_fail")));
}
