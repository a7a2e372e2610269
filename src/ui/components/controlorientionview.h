#pragma once

#include <QWidget>

class ControlButton;

// The direction pad of the coordinate tab: a reset disc in the middle and four ring
// sectors for Y+, Y-, X- and X+. Buttons are numbered 0 (centre) to 4 in that order.
// The pad holds the keyboard focus for the window but uses no key itself: key events
// travel on to its parent.
class ControlOrientionView : public QWidget
{
    Q_OBJECT
public:
    explicit ControlOrientionView(QWidget *parent = nullptr);

    // "cn" labels the centre in Chinese, any other code in English.
    void setLan(const QString &lan);
    // Shows W, S, A, D as the held look of up, down, left, right; other keys are left alone.
    void setBtnStatusByKey(const QString &key, bool pressed = true);

    ControlButton *centerBtn;
    ControlButton *upBtn;
    ControlButton *downBtn;
    ControlButton *leftBtn;
    ControlButton *rightBtn;

signals:
    void controlClickSignal(int index);
    void controlPressedSignal(int index);
    void controlReleasedSignal(int index);

public slots:
    void controlClick(int index);
    void controlPressed(int index);
    void controlReleased(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    ControlButton *addButton(int index, const QString &text, const QString &image, int x,
                             int y);
};
