// Servo channels: the slider / number-box coupling, one-servo moves, arm reset and centring.
#include "mainwindow.h"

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
    for (int i = 0; i < sliders.size() && i < boxes.size(); ++i)
        boxes[i]->setValue(sliders[i]->value());
}

// The servo number is the last character of the name: "slider_servo2" gives 2. An empty name, or
// one that does not end in a digit, gives 0, which both callers reject as out of range.
int idFromName(const QString &name)
{
    return name.isEmpty() ? 0 : name.right(1).toInt();
}

} // namespace

void MainWindow::initServoSignals()
{
    // Slider and box are paired by list position, but the handler finds the servo again from the
    // sender's object name. Each name must therefore end in i + 1, or a change would move another
    // servo.
    for (int i = 0; i < 6; ++i) {
        QSlider *slider = sliderServos[i];
        SpinBox *box = textServos[i];
        connect(slider, &QSlider::valueChanged, this,
                [this, slider] { sliderServoValuechange(slider->objectName()); });
        connect(box, &SpinBox::valueNeedChange, this,
                [this, box] { sliderServoValuechange(box->objectName()); });
    }
    connect(servo1Slider, &QSlider::valueChanged, this,
            [this] { xyzSliderServoValuechange(QStringLiteral("slider_servo1")); });
    connect(servo2Slider, &QSlider::valueChanged, this,
            [this] { xyzSliderServoValuechange(QStringLiteral("slider_servo2")); });
    connect(Button_ReSetServos, &QPushButton::clicked, this, &MainWindow::resetServos);
    // The worker's read-backs cross to this thread queued; unregistered, the list would
    // never arrive.
    qRegisterMetaType<QList<int>>("QList<int>");
    connect(this, &MainWindow::read_change_signal, this, &MainWindow::read_change_ui);
}

// Shared by both controls of a pair: a name containing "slider" copies the slider into the box,
// any other name copies the box into the slider. Moving the slider from here emits its
// valueChanged, which re-enters this function under the slider's name.
void MainWindow::sliderServoValuechange(const QString &name)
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
    // The position comes from the slider even after a box edit, because the slider clamps to its
    // range and so limits what is sent.
    sendPosChangeCmd(id, slider->value());
    diag::line(QStringLiteral("servo %1 : %2").arg(id).arg(slider->value()));
}

void MainWindow::xyzSliderServoValuechange(const QString &name)
{
    const int number = idFromName(name);
    if (number < 1 || number > 2)
        return;
    const int value = xyzSliderServos[number - 1]->value();
    xyzTextServos[number - 1]->setText(QString::number(value));
    sendPosChangeCmd(number, value);
    diag::line(QStringLiteral("servo %1 : %2").arg(number).arg(value));
}

void MainWindow::sendPosChangeCmd(int id, int position)
{
    // Code that sets sliders itself hands this flag to a QuietControls guard. The change handlers
    // still run then and keep boxes and labels in step, but no move is written for each slider.
    if (noSendSliderCmd)
        return;
    channel->write(proto::CMD_MULT_SERVO_MOVE, proto::oneServoMove(id, position));
}

void MainWindow::resetArm()
{
    QuietControls quiet(noSendSliderCmd);
    channel->write(proto::CMD_RESET, {});
    const int type = channel->servoType();
    const auto channels = servoprofile::channelRanges(type);
    const auto coordinate = servoprofile::coordinateRanges(type);
    // Ranges go in before the home values because setValue clamps to the current range, so a home
    // outside the previous range would be cut. Changing a range can itself shift a value and emit
    // valueChanged, which is why the guard is already in place.
    for (int i = 0; i < 6; ++i)
        sliderServos[i]->setRange(channels[size_t(i)].minimum, channels[size_t(i)].maximum);
    for (int i = 0; i < 2; ++i)
        xyzSliderServos[i]->setRange(coordinate[size_t(i)].minimum, coordinate[size_t(i)].maximum);
    for (int i = 0; i < 6; ++i)
        textServos[i]->setRange(channels[size_t(i)].minimum, channels[size_t(i)].maximum);
    for (int i = 0; i < 6; ++i)
        sliderServos[i]->setValue(channels[size_t(i)].home);
    for (int i = 0; i < 2; ++i)
        xyzSliderServos[i]->setValue(coordinate[size_t(i)].home);
    alignBoxes(sliderServos, textServos);
    // The jog values outlive the reset, and a step stored earlier would be the one sendXYZCmd
    // loads next.
    setJog(0, 0, 0);
}


void MainWindow::resetServos()
{
    QuietControls quiet(noSendSliderCmd);
    const int centre = servoprofile::centreValue(channel->servoType());
    channel->write(proto::CMD_MULT_SERVO_MOVE, {});
    for (QSlider *slider : qAsConst(sliderServos))
        slider->setValue(centre);
    for (QSlider *slider : qAsConst(xyzSliderServos))
        slider->setValue(centre);
    alignBoxes(sliderServos, textServos);
    // One command carries the centre position, in place of the moves the muted sliders did not
    // send.
    channel->write(proto::CMD_MULT_SERVO_MOVE, proto::centreMove(centre));
}

void MainWindow::read_change_ui(const QString &code, const QList<int> &values)
{
    // The code below indexes values 0 to 5, so a shorter list is dropped whole and the controls
    // keep what they show.
    if (values.size() < 6)
        return;
    if (code == READ_DEV) {
        applyReadDeviations(values);
        return;
    }
    if (code != READ_ANGLE)
        return;
    QuietControls quiet(noSendSliderCmd);
    for (int i = 0; i < 6; ++i) {
        sliderServos[i]->setValue(values[i]);
        textServos[i]->setValue(values[i]);
    }
    // The coordinate sliders show servos 1 and 2 again, so they take the first two readings. Their
    // labels follow through valueChanged, which still runs under the guard.
    servo1Slider->setValue(values[0]);
    servo2Slider->setValue(values[1]);
    handleReadAngleOver(values);
}
