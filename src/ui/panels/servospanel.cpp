// Servo channels: the slider / number-box coupling, one-servo moves, arm reset and centring.
#include "servospanel.h"

#include "controllerchannel.h"
#include "diag.h"
#include "quietcontrols.h"
#include "servoprofile.h"
#include "spinbox.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace {

// The coupling only runs when a slider's value changes; a box that holds a value of its
// own (typed or wheeled, its edit not ended) beside a slider that already stands where the
// system puts it would go on showing that value.
void alignBoxes(const QList<QSlider *> &sliders, const QList<SpinBox *> &boxes)
{
    // Stops at the shorter list, so lists of unequal length leave the extra controls as they are.
    for (int i = 0; i < sliders.size() && i < boxes.size(); ++i)
        boxes[i]->setValue(sliders[i]->value());
}

// Reads only the last character: "slider_servo2" gives 2, while an empty name or one not ending in
// a digit gives 0, which both handlers reject as out of range.
int idFromName(const QString &name)
{
    return name.isEmpty() ? 0 : name.right(1).toInt();
}

const QString kCoordinateSliderStyle = QStringLiteral(
    "QSlider::groove:horizontal{border: none;}"
    "QSlider::sub-page:horizontal{background: rgb(244, 160, 25); border-radius: 4px; "
    "margin-top: 8px; margin-bottom: 8px;}"
    "QSlider::add-page:horizontal{background: rgb(155, 155, 155); border-radius: 4px; "
    "margin-top: 8px; margin-bottom: 8px;}"
    "QSlider::handle:horizontal{background: rgb(255, 255, 255); border: 1px solid "
    "rgb(155, 155, 155); width: 18px; border-radius: 9px; margin-top: 2px; margin-bottom: 2px;}"
    "QSlider::handle:horizontal:hover{background: rgb(252, 181, 52);}"
    "QSlider::sub-page:horizontal:disabled{background: #bbb;}"
    "QSlider::add-page:horizontal:disabled{background: #eee;}"
    "QSlider::handle:horizontal:disabled{background: #eee; border: 1px solid #aaa;}");

} // namespace

ServosPanel::ServosPanel(ControllerChannel &channel, Notices &notices, const Widgets &widgets)
    : Panel(channel, notices)
    , sliderServos(widgets.sliders)
    , textServos(widgets.boxes)
    , xyzSliderServos(widgets.coordinateSliders)
    , xyzTextServos(widgets.coordinateValues)
{
    // qAsConst keeps the range-for from detaching the shared QList into a copy.
    for (QSlider *slider : qAsConst(xyzSliderServos))
        slider->setStyleSheet(kCoordinateSliderStyle);
    // Both lists must hold at least six entries, as they are indexed unchecked. The object names
    // matter too: each has to end in its channel's digit, and a slider's must contain "slider"
    // where a box's must not, since the handler tells the two apart by that alone.
    for (int i = 0; i < 6; ++i) {
        QSlider *slider = sliderServos[i];
        SpinBox *box = textServos[i];
        connect(slider, &QSlider::valueChanged, this,
                [this, slider] { sliderServoValuechange(slider->objectName()); });
        connect(box, &SpinBox::valueNeedChange, this,
                [this, box] { sliderServoValuechange(box->objectName()); });
    }
    // Fixed names go to the handler here, so these two sliders work whatever their own object
    // names are.
    connect(xyzSliderServos[0], &QSlider::valueChanged, this,
            [this] { xyzSliderServoValuechange(QStringLiteral("slider_servo1")); });
    connect(xyzSliderServos[1], &QSlider::valueChanged, this,
            [this] { xyzSliderServoValuechange(QStringLiteral("slider_servo2")); });
    connect(widgets.resetServos, &QPushButton::clicked, this, &ServosPanel::resetServos);
}

// The name says which control the user changed, and the other one is made to follow: a name ending
// in 3 picks index 2 in both lists.
void ServosPanel::sliderServoValuechange(const QString &name)
{
    const int id = idFromName(name);
    if (id < 1 || id > 6)
        return;
    QSlider *slider = sliderServos[id - 1];
    SpinBox *box = textServos[id - 1];
    if (name.contains(QLatin1String("slider")))
        box->setValue(slider->value());
    else
        slider->setValue(int(box->value()));
    // Taken from the slider in both directions, so a box value beyond the slider's range goes out
    // as the limit the slider stopped at.
    sendPosChangeCmd(id, slider->value());
    diag::line(QStringLiteral("servo %1 : %2").arg(id).arg(slider->value()));
}

// Here the text shown only follows the slider, so there is no way back from it as there is with
// the boxes.
void ServosPanel::xyzSliderServoValuechange(const QString &name)
{
    const int number = idFromName(name);
    if (number < 1 || number > 2)
        return;
    const int value = xyzSliderServos[number - 1]->value();
    xyzTextServos[number - 1]->setText(QString::number(value));
    sendPosChangeCmd(number, value);
    diag::line(QStringLiteral("servo %1 : %2").arg(number).arg(value));
}

// Both slider handlers send through here, so one flag turns every programmatic slider change into
// display only. Commands written straight to the channel are not held back by it.
void ServosPanel::sendPosChangeCmd(int id, int position)
{
    if (noSendSliderCmd)
        return;
    channel.write(proto::CMD_MULT_SERVO_MOVE, proto::oneServoMove(id, position));
}

// The flag is raised first because new ranges and values fire valueChanged; without it, a string
// of one-servo moves would follow the reset command.
void ServosPanel::resetArm()
{
    QuietControls quiet(noSendSliderCmd);
    channel.write(proto::CMD_RESET, {});
    const int type = channel.servoType();
    const auto channels = servoprofile::channelRanges(type);
    const auto coordinate = servoprofile::coordinateRanges(type);
    // Ranges come before home values because setValue clamps to the current range: on a slider
    // still at 0 to 99, a home of 500 would stop at 99.
    for (int i = 0; i < 6; ++i)
        sliderServos[i]->setRange(channels[size_t(i)].minimum, channels[size_t(i)].maximum);
    for (int i = 0; i < 2; ++i)
        xyzSliderServos[i]->setRange(coordinate[size_t(i)].minimum, coordinate[size_t(i)].maximum);
    // The boxes need their new limits before the sliders move below, as the handler copies each
    // slider's new value into its box.
    for (int i = 0; i < 6; ++i)
        textServos[i]->setRange(channels[size_t(i)].minimum, channels[size_t(i)].maximum);
    for (int i = 0; i < 6; ++i)
        sliderServos[i]->setValue(channels[size_t(i)].home);
    for (int i = 0; i < 2; ++i)
        xyzSliderServos[i]->setValue(coordinate[size_t(i)].home);
    alignBoxes(sliderServos, textServos);
    // Emitted while the flag is still up, so a directly connected slot that moves these sliders
    // sends nothing either.
    emit armReset();
}

// Puts every slider on one centre value for the servo type and leaves the ranges alone. The
// sliders' own messages are held back, and the single centre move at the end goes out in their
// place.
void ServosPanel::resetServos()
{
    QuietControls quiet(noSendSliderCmd);
    const int centre = servoprofile::centreValue(channel.servoType());
    channel.write(proto::CMD_MULT_SERVO_MOVE, {});
    for (QSlider *slider : qAsConst(sliderServos))
        slider->setValue(centre);
    for (QSlider *slider : qAsConst(xyzSliderServos))
        slider->setValue(centre);
    alignBoxes(sliderServos, textServos);
    channel.write(proto::CMD_MULT_SERVO_MOVE, proto::centreMove(centre));
}

// Index 0 holds channel 1, the same order showPose takes, so a pose read here can be shown again
// unchanged.
proto::Positions ServosPanel::sliderPositions() const
{
    proto::Positions positions;
    for (int i = 0; i < 6; ++i)
        positions[size_t(i)] = sliderServos[i]->value();
    return positions;
}

// Display only: the arm is not moved. The boxes follow through the sliders' valueChanged, and the
// two coordinate sliders keep their values.
void ServosPanel::showPose(const proto::Positions &positions)
{
    QuietControls quiet(noSendSliderCmd);
    for (int i = 0; i < 6; ++i)
        sliderServos[i]->setValue(positions[size_t(i)]);
}

// A list shorter than six is dropped whole, so a partial reading never mixes with old values;
// entries past the sixth are ignored.
void ServosPanel::showReadAngles(const QList<int> &values)
{
    if (values.size() < 6)
        return;
    QuietControls quiet(noSendSliderCmd);
    for (int i = 0; i < 6; ++i) {
        sliderServos[i]->setValue(values[i]);
        // Set directly as well, because a slider already at this value emits no valueChanged and
        // its box would keep whatever was typed there.
        textServos[i]->setValue(values[i]);
    }
    // Channels 1 and 2 are shown a second time on the coordinate sliders, whose handler updates
    // their text when the value changes.
    xyzSliderServos[0]->setValue(values[0]);
    xyzSliderServos[1]->setValue(values[1]);
}
