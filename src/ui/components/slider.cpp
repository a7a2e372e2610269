/*
 * Builds the one style sheet that the servo sliders share, with only the slider's own background
 * left to the caller.
 */
#include "slider.h"

QString servoSliderStyle(const QString &background)
{
    // `background` lands between the braces of the QSlider rule, so it must be whole declarations
    // ending in a semicolon. The handle is 14px plus a 1px border on each side, 16px in all, and
    // the 8px radius is half of that, which rounds its ends.
    return QStringLiteral("QSlider{") + background + QStringLiteral(
        "}"
        "QSlider::groove:horizontal{border: none;}"
        "QSlider::sub-page:horizontal{background: rgb(0, 0, 0); border-radius: 2px;"
        " margin-top: 8px; margin-bottom: 8px; margin-left: 3px;}"
        "QSlider::add-page:horizontal{background: rgb(150, 150, 150); border: none;"
        " border-radius: 2px; margin-top: 8px; margin-bottom: 8px; margin-right: 3px;}"
        "QSlider::handle:horizontal{background: rgb(193, 204, 208); width: 14px;"
        " border: 1px solid rgb(255, 255, 255); border-radius: 8px;"
        " margin-top: 1px; margin-bottom: 1px;}"
        "QSlider::handle:horizontal:hover{background: rgb(252, 181, 52); width: 14px;"
        " border: 1px solid rgb(255, 255, 255); border-radius: 8px;"
        " margin-top: 1px; margin-bottom: 1px;}");
}

Slider::Slider(QWidget *parent) : QSlider(parent)
{
    setStyleSheet(servoSliderStyle(QStringLiteral("background-color: rgb(255, 255, 255);")));
}
