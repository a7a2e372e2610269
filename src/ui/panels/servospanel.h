#pragma once

#include "panel.h"
#include "protocol.h"

#include <QList>

class QLabel;
class QPushButton;
class QSlider;
class SpinBox;

// The six servo channels of the first tab (each a slider coupled with a number box), the
// two servo sliders of the coordinate tab, and the arm's reset and centring.
//
// Threads: the GUI thread's alone. It writes one-servo moves through the channel and
// reads the servo type the detection left there.
class ServosPanel : public Panel
{
    Q_OBJECT
public:
    struct Widgets {
        QList<QSlider *> sliders;           // slider_servo1 .. 6
        QList<SpinBox *> boxes;             // doubleSpinBox_servo1 .. 6
        QList<QSlider *> coordinateSliders; // servo1Slider, servo2Slider
        QList<QLabel *> coordinateValues;   // servo1ValueLabel, servo2ValueLabel
        QPushButton *resetServos;           // Button_ReSetServos
    };
    ServosPanel(ControllerChannel &channel, Notices &notices, const Widgets &widgets);

    proto::Positions sliderPositions() const;
    // The six channels show `positions`; the arm is not told.
    void showPose(const proto::Positions &positions);
    // Every servo control shows the angles read back from the arm; the arm is not told.
    void showReadAngles(const QList<int> &values);

public slots:
    void sliderServoValuechange(const QString &name);
    void xyzSliderServoValuechange(const QString &name);
    void sendPosChangeCmd(int id, int position);
    void resetArm();
    void resetServos();

signals:
    // The arm was sent to its rest pose: no jog from before may go on.
    void armReset();

private:
    QList<QSlider *> sliderServos;
    QList<SpinBox *> textServos;
    QList<QSlider *> xyzSliderServos;
    QList<QLabel *> xyzTextServos;
    // Set while the program itself moves the controls (see QuietControls).
    bool noSendSliderCmd = false;
};
