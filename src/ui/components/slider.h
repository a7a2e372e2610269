#pragma once

#include <QSlider>

// The look shared by the position and deviation sliders; `background` is the declaration
// for the slider's own background.
QString servoSliderStyle(const QString &background);

// A servo position slider with the look of the channel boxes.
class Slider : public QSlider
{
    Q_OBJECT
public:
    explicit Slider(QWidget *parent = nullptr);
};
