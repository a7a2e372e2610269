#pragma once

#include "xsession.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// One desktop for one case: a virtual X display (Xvfb) of its own, a window manager (so
// that a window can be closed as a user closes it, with Alt+F4), the simulated arm on a
// pseudo-terminal, and the real program. Every process is ended when the desktop goes,
// whatever happened; one whose parent dies (a test killed on its timeout) is ended by the
// kernel.
class Desktop
{
public:
    // One frame as the simulated arm received it.
    struct Frame {
        qint64 us = 0; // the steady clock, shared by every process on the machine
        QByteArray bytes;
        bool refused = false;
    };

    Desktop();
    ~Desktop();

    // Starts the display, of `screen`'s size, and with `windowManager` the window manager.
    // False with a reason in error().
    bool startDisplay(bool windowManager, const QSize &screen = QSize(1600, 1000));
    // Starts the simulated arm with extra options.
    bool startArm(const QStringList &options = {});
    // Ends the simulated arm, as when its cable is pulled: its device and link go away.
    // startArm() then plugs in a new one at the same place.
    void stopArm();
    // Starts the program and waits until its window has the keyboard focus.
    bool startProgram();
    // The same with another command for the program (the Windows build under Wine), its
    // environment and the time its window may take to appear.
    bool startProgram(const QString &command, const QStringList &args,
                      const QProcessEnvironment &env, int timeoutMs);
    // Ends the processes, the program first.
    void stop();

    QString error() const { return why; }
    QString displayName() const { return display; }
    QString folder() const { return dir.path(); }
    // The environment the program runs in: the display, a home and runtime folder of the
    // desktop's own, an English locale, and the simulated arm offered as a port.
    QProcessEnvironment programEnvironment() const;

    XSession &x() { return xs; }
    QProcess &program() { return *vexlo; }
    QByteArray programErrors();

    // The program's windows that are mapped now.
    QList<XSession::WindowInfo> programWindows() const;
    // The program's main window, or a window with id 0.
    XSession::WindowInfo mainWindow() const;
    bool mainWindowFocused() const;
    // The program's other window that holds the keyboard focus (a dialog), or id 0.
    XSession::WindowInfo focusedDialog() const;
    // The program's open list of a combo box (a window no window manager handles), or id 0.
    XSession::WindowInfo popup() const;

    // Sends a command line to the simulated arm ("fault flood") and waits until it is in
    // force.
    bool armCommand(const QByteArray &line);
    // Every frame the arm has received so far, in order.
    QList<Frame> frames() const;

private:
    bool fail(const QString &reason);
    std::unique_ptr<QProcess> launch(const QString &program, const QStringList &args,
                                     const QProcessEnvironment &env);

    QTemporaryDir dir;
    QString display;
    QString why;
    XSession xs;
    std::unique_ptr<QProcess> xvfb;
    std::unique_ptr<QProcess> wm;
    std::unique_ptr<QProcess> arm;
    std::unique_ptr<QProcess> vexlo;
    QByteArray vexloErrors;
};

// Where the window's widgets stand (window coordinates) by object name, as the layout
// probe reports them: the same window laid out on the same kind of display.
struct WindowLayout {
    QHash<QString, QRect> widgets;
    QHash<QString, QRect> handles; // slider handles
    QHash<QString, QRect> tabs;    // tab bar entries by index
    QHash<QString, QRect> cells;   // action table cells by "row:column"
    QStringList problems;          // "<language> <what>": what a user would find wrong
};
// Runs the layout probe on `desk`'s display. False with a reason in `error`.
bool probeLayout(const Desktop &desk, WindowLayout *layout, QString *error);

// Polls `done` until it holds or `timeoutMs` pass, letting the event loop run between
// looks. True when it held.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000);
