/*
 * Merges two sources, value changes and the end of editing, into the one signal valueNeedChange(),
 * using the pressed flag to tell mouse steps from other changes.
 */
#include "spinbox.h"

SpinBox::SpinBox(QWidget *parent) : QDoubleSpinBox(parent)
{
    setDecimals(0);
    setSingleStep(1);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("QDoubleSpinBox{background-color: rgb(255, 255, 255);"
                                 " border-radius: 0px;"
                                 " font-family: \"Microsoft YaHei\"; font-size: 13px;}"));
    connect(this, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &SpinBox::customValueChanged);
    connect(this, &QAbstractSpinBox::editingFinished, this, &SpinBox::customValueEdit);
}

void SpinBox::mousePressEvent(QMouseEvent *event)
{
    // Set before the base handler, because that handler makes the first step and emits
    // valueChanged during the call.
    pressed = true;
    QDoubleSpinBox::mousePressEvent(event);
}

void SpinBox::mouseReleaseEvent(QMouseEvent *event)
{
    pressed = false;
    QDoubleSpinBox::mouseReleaseEvent(event);
}

void SpinBox::customValueChanged(double)
{
    // Without a held button, a setValue() from code passes silently here.
    if (pressed)
        emit valueNeedChange();
}

void SpinBox::customValueEdit()
{
    emit valueNeedChange();
}
