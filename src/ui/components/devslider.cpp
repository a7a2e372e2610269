/*
 * Applies the shared servo slider style with a transparent background.
 */
#include "devslider.h"
#include "slider.h"

DevSlider::DevSlider(QWidget *parent) : QSlider(parent)
{
    setStyleSheet(servoSliderStyle(QStringLiteral("background: transparent;")));
}
