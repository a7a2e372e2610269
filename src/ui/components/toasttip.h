#pragma once

#include <QDialog>

class QLabel;
class QTimer;

// Short outcome messages ("stored", "read failed") that must not demand a click: they
// close by themselves after showTimeMs. One instance serves the whole program and is
// reused for every message, so a burst of outcomes replaces the text instead of stacking
// windows. It has no parent so that it can float above the main window without being
// clipped by it.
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

public:
    // From now on nothing is shown. Once the main window has closed, a notice from a task
    // cut short would put a window on the desktop after the program was told to end, and
    // showing a window cancels the quit the closing window has asked for.
    void silence();

private:
    bool silenced = false;

protected:
    void paintEvent(QPaintEvent *event) override;
};
