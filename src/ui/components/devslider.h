#pragma once

#include <QSlider>

// A servo deviation slider: the servo slider's look on a see-through background, since it
// sits directly on the translucent channel box.
class DevSlider : public QSlider
{
    Q_OBJECT
public:
    explicit DevSlider(QWidget *parent = nullptr);
};
