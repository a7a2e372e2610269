#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// A client of an X display that looks at its windows and types and clicks through the
// XTest extension, so the program under test receives the same events as from a real
// keyboard and mouse.
class XSession
{
public:
    struct WindowInfo {
        unsigned long id = 0;
        qint64 pid = 0;         // _NET_WM_PID, 0 when not set
        QString name;           // _NET_WM_NAME, else WM_NAME
        QRect rect;             // on the screen
        bool overrideRedirect;  // popups and tooltips, which no window manager handles
        unsigned long frame = 0; // the root window's child that holds it (the window
                                 // manager's frame of a managed window), or itself
        QRect frameRect;         // that child's place on the screen
        int stackLevel = 0;      // that child's place in the stacking order, 0 the lowest
    };

    XSession() = default;
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    // Connects to `display` (for example ":3"); false when it cannot be reached or has no
    // XTest.
    bool open(const QString &display);
    void close();

    // Every window that is mapped and viewable, top-level windows and their descendants.
    QList<WindowInfo> viewableWindows() const;
    // The window that holds the keyboard focus.
    unsigned long focusWindow() const;
    // Whether a window manager has announced itself on the screen.
    bool windowManagerRunning() const;
    // Asks for `window` to be `size` large, as a user's drag of its border does: the window
    // manager decides, within the window's own limits.
    void resize(unsigned long window, QSize size);

    void moveTo(QPoint screen);
    void press(int button = 1);
    void release(int button = 1);
    void click(QPoint screen, int button = 1);
    // Two clicks that the program takes as a double-click.
    void doubleClick(QPoint screen);
    // Waits until no client holds the pointer, at most `timeoutMs`; false when one still
    // does. The window manager takes each press on a window to focus and raise it and
    // hands the press on afterwards; a second click sent before it has let go loses its
    // press and the first click's release on the way.
    bool waitForPointerFree(int timeoutMs = 2000) const;
    // `key` is a keysym name: "w", "Tab", "space", "Return", "Alt_L", "F4".
    void keyDown(const QString &key);
    void keyUp(const QString &key);
    void tap(const QString &key);
    // Types `text` of printable ASCII characters one key at a time.
    void type(const QString &text);

private:
    void sync() const;

    struct _XDisplay *dpy = nullptr;
};
