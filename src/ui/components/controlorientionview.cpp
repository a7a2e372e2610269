/*
 * Lays out five picture buttons and turns their Qt signals into signals that carry the button's
 * index. The mouse path runs from a button through a lambda to one of the control slots, which
 * emits the matching signal. The keyboard path only changes a button's look through
 * setBtnStatusByKey() and emits nothing, so the caller has to act on the key itself.
 */
#include "controlorientionview.h"

#include "controlbutton.h"

#include <QKeyEvent>

ControlOrientionView::ControlOrientionView(QWidget *parent) : QWidget(parent)
{
    setFixedSize(260, 260);
    // Lets the pad take the focus by Tab and by click, which its buttons refuse.
    setFocusPolicy(Qt::StrongFocus);

    centerBtn = addButton(0, QStringLiteral("复位"), QStringLiteral("center.png"), 85, 85);
    upBtn = addButton(1, QStringLiteral("Y+"), QStringLiteral("up.png"), 44, 0);
    downBtn = addButton(2, QStringLiteral("Y-"), QStringLiteral("down.png"), 44, 170);
    leftBtn = addButton(3, QStringLiteral("X-"), QStringLiteral("left.png"), 0, 44);
    rightBtn = addButton(4, QStringLiteral("X+"), QStringLiteral("right.png"), 170, 44);

    // The centre only resets: it has no held state to report.
    connect(centerBtn, &QPushButton::clicked, this, [this] { controlClick(0); });
    // The order matters: the position plus one must equal the number given to addButton() above,
    // so upBtn at 0 reports 1 and rightBtn at 3 reports 4.
    const QList<ControlButton *> directions{upBtn, downBtn, leftBtn, rightBtn};
    for (int i = 0; i < directions.size(); ++i) {
        const int index = i + 1;
        ControlButton *button = directions.at(i);
        connect(button, &QPushButton::pressed, this, [this, index] { controlPressed(index); });
        connect(button, &QPushButton::released, this, [this, index] { controlReleased(index); });
        // Qt emits released before clicked, so one full click reaches the owner as pressed,
        // released, click, all with the same index. A button let go outside its shape gives no
        // click.
        connect(button, &QPushButton::clicked, this, [this, index] { controlClick(index); });
    }
}

ControlButton *ControlOrientionView::addButton(int index, const QString &text,
                                               const QString &image, int x, int y)
{
    auto *button = new ControlButton(text, image, this);
    button->setObjectName(QString::number(index));
    button->move(x, y);
    // The buttons are for the mouse; keeping the focus on the pad lets every key reach
    // the window, where the keyboard jog is decided.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void ControlOrientionView::setLan(const QString &lan)
{
    centerBtn->setText(lan == QLatin1String("cn") ? QStringLiteral("复位")
                                                   : QStringLiteral("Reset"));
}

void ControlOrientionView::setBtnStatusByKey(const QString &key, bool pressed)
{
    // Upper-casing makes "w" and "W" pick the same button.
    const QString k = key.toUpper();
    ControlButton *button = k == QLatin1String("W")   ? upBtn
                            : k == QLatin1String("S") ? downBtn
                            : k == QLatin1String("A") ? leftBtn
                            : k == QLatin1String("D") ? rightBtn
                                                      : nullptr;
    if (!button)
        return;
    if (pressed)
        button->setPressedStyle();
    else
        button->setNormalStyle();
}

void ControlOrientionView::controlClick(int index)
{
    emit controlClickSignal(index);
}

void ControlOrientionView::controlPressed(int index)
{
    emit controlPressedSignal(index);
}

void ControlOrientionView::controlReleased(int index)
{
    emit controlReleasedSignal(index);
}

void ControlOrientionView::keyPressEvent(QKeyEvent *event)
{
    // An ignored key event is passed by Qt to the parent widget; accepting it would end its way
    // here.
    event->ignore();
}

void ControlOrientionView::keyReleaseEvent(QKeyEvent *event)
{
    event->ignore();
}
