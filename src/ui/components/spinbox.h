#pragma once

#include <QDoubleSpinBox>

// A servo's number box. It reports a value the arm should take (valueNeedChange) at once
// for a mouse step on an arrow, and otherwise only when editing ends, so typing a number
// does not drive the servo through every intermediate value.
class SpinBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit SpinBox(QWidget *parent = nullptr);

    // Set while a mouse button is held on the box.
    bool pressed = false;

signals:
    void valueNeedChange();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private slots:
    void customValueChanged(double value);
    void customValueEdit();
};
