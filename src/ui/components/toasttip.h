#pragma once

#include <QDialog>

class QLabel;
class QTimer;

// The window's one transient notice: a round icon and one line of text on a white card
// with a soft shadow, closing by itself 2 s after the latest notice. It is a top-level
// window of its own and is shown and closed, never destroyed, for the program's life.
class ToastTip : public QDialog
{
    Q_OBJECT
public:
    ToastTip();

    static constexpr int showTimeMs = 2000;

    QLabel *statusImg;
    QLabel *tipLabel;
    int border_width = 20;
    bool isShow = false;
    QTimer *timer;

public slots:
    // `kind` "success" or "error" picks that icon; any other kind shows the info icon.
    // A notice already up is replaced at once and its time starts again.
    void showText(const QString &kind, const QString &text);
    void timeOutSignal();

protected:
    void paintEvent(QPaintEvent *event) override;
};
