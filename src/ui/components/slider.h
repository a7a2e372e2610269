#pragma once

#include <QSlider>

// A servo position slider with the look of the channel boxes.
class Slider : public QSlider
{
    Q_OBJECT
public:
    explicit Slider(QWidget *parent = nullptr);
};
