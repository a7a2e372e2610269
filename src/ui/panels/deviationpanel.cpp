// Servo deviations: live trims, reading them from the controller and storing them on it.
#include "deviationpanel.h"

#include "controllerchannel.h"
#include "devslider.h"
#include "diag.h"
#include "usernotices.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>

DeviationPanel::DeviationPanel(ControllerChannel &channel, Notices &notices, const Widgets &widgets)
    : Panel(channel, notices)
    , sliderDev(widgets.sliders)
    , textDev(widgets.values)
{
    for (int i = 0; i < 6; ++i) {
        DevSlider *slider = sliderDev[i];
        storedDeviations[size_t(i)] = slider->value();
        connect(slider, &QSlider::valueChanged, this,
                [this, slider] { sliderDevValuechange(slider->objectName()); });
    }
    connect(widgets.read, &QPushButton::clicked, this, &DeviationPanel::readDeviation);
    connect(widgets.store, &QPushButton::clicked, this, &DeviationPanel::downloadDeviation);
}

void DeviationPanel::sliderDevValuechange(const QString &name)
{
    const int id = name.right(1).toInt();
    if (id < 1 || id > 6)
        return;
    const int value = sliderDev[id - 1]->value();
    {
        std::lock_guard<std::mutex> lock(deviationMutex);
        storedDeviations[size_t(id - 1)] = value;
    }
    textDev[id - 1]->setText(QString::number(value));
    channel.write(proto::CMD_DEV_SET, proto::deviationSet(id, value));
    diag::line(QStringLiteral("dev : %1  set : %2").arg(id).arg(value));
}

void DeviationPanel::setDeviationSliderValue(int index, int value)
{
    sliderDev[index]->setValue(value);
}

// A read moves the six sliders one after the other. The set they are heading for is
// published whole first, so a store that starts meanwhile sends the read's six values
// rather than some of them beside some of the old ones.
void DeviationPanel::applyReadDeviations(const QList<int> &bytes)
{
    if (bytes.size() < 6)
        return;
    proto::SixValues values;
    for (int i = 0; i < 6; ++i) {
        const DevSlider *slider = sliderDev[i];
        values[size_t(i)] = qBound(slider->minimum(), proto::unsigned_to_signed(bytes[i]),
                                   slider->maximum());
    }
    {
        std::lock_guard<std::mutex> lock(deviationMutex);
        storedDeviations = values;
    }
    for (int i = 0; i < 6; ++i)
        setDeviationSliderValue(i, values[size_t(i)]);
}

void DeviationPanel::readDeviation()
{
    if (!connectedOrSay())
        return;
    channel.put(ControllerChannel::READ_DEV);
}

void DeviationPanel::downloadDeviation()
{
    if (!connectedOrSay())
        return;
    channel.put(ControllerChannel::DOWNLOAD_DEV);
}

// Worker, task "CMD_7".
void DeviationPanel::handleReadDev()
{
    const std::optional<QByteArray> reply = channel.ask(proto::CMD_READ_DEV);
    if (!reply)
        return;
    const std::optional<proto::SixValues> raw = proto::readDeviationReply(*reply);
    if (!raw) {
        emit read_offset_signal(false);
        return;
    }
    const QList<int> values(raw->begin(), raw->end());
    emit read_change_signal(ControllerChannel::READ_DEV, values);
    emit read_offset_signal(true);
    QStringList shown;
    for (int v : values)
        shown << QString::number(v);
    diag::line(QLatin1Char('[') + shown.join(QLatin1String(", ")) + QLatin1Char(']'));
}

// Worker, task "CMD_8". Input left over from an earlier exchange is dropped first (ask()
// does), so that only the controller's answer to this store counts as its acknowledgement.
void DeviationPanel::download_offset()
{
    proto::SixValues values;
    {
        std::lock_guard<std::mutex> lock(deviationMutex);
        values = storedDeviations;
    }
    const std::optional<QByteArray> ack = channel.ask(proto::CMD_DOWNLOAD_DEV, proto::deviationStore(values), 500);
    if (ack)
        emit download_offset_signal(!ack->isEmpty());
}

void DeviationPanel::read_offset_state_Show(bool status)
{
    notices.toastOutcome(status, QStringLiteral("read_offset_ok"), QStringLiteral("read_offset_error"));
}

void DeviationPanel::download_offset_state_Show(bool status)
{
    notices.toastOutcome(status, QStringLiteral("download_offset_ok"),
                         QStringLiteral("download_offset_error"));
}
