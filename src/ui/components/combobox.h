#pragma once

#include <QComboBox>

// The port selector: a press announces itself (so the owner can refill the entries) and only
// the release opens the list, so the list always shows what the press has just put in.
class ComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ComboBox(QWidget *parent = nullptr);

    // Opening requests from the toolkit (keyboard, accessibility) are dropped on purpose:
    // the list must never open without a refill first.
    void showPopup() override;
    void showItems();

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
