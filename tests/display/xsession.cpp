/*
 * Wraps one connection to an X display: it lists the windows on screen by walking the server's
 * window tree, and feeds the server mouse and key input through the XTEST extension. A successful
 * open must come before the input methods, which use the connection unchecked, while the window
 * list, focus and window manager queries answer empty, 0 or false without one. Each input step
 * ends in a sync, so the server has processed it before the next begins.
 */
#include "xsession.h"

#include "desktop.h"

#include <QHash>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

// One property of `window` as raw bytes, or empty.
QByteArray property(Display *dpy, Window window, const char *name, Atom type)
{
    // Looks the atom up without creating it: a name nobody has interned cannot be a property of a
    // window.
    const Atom atom = XInternAtom(dpy, name, True);
    if (atom == None)
        return {};
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    // The length counts 32-bit units, so at most 4096 bytes are read. A property of another type
    // yields no items and so an empty result.
    if (XGetWindowProperty(dpy, window, atom, 0, 1024, False, type, &actualType, &format, &count,
                           &after, &data)
            != Success
        || !data)
        return {};
    // Xlib hands out 32-bit items as longs, whatever their size: where long has 8 bytes, one such
    // item makes 8 bytes here, while five 8-bit items make 5.
    const QByteArray out(reinterpret_cast<const char *>(data), int(count * (format == 32 ? sizeof(long) : size_t(format / 8))));
    XFree(data);
    return out;
}

qint64 windowPid(Display *dpy, Window window)
{
    const QByteArray raw = property(dpy, window, "_NET_WM_PID", XA_CARDINAL);
    if (raw.size() < int(sizeof(long)))
        return 0;
    return qint64(*reinterpret_cast<const long *>(raw.constData()));
}

QString windowName(Display *dpy, Window window)
{
    // Created if absent, because a type of None would match a property of any type.
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    const QByteArray net = property(dpy, window, "_NET_WM_NAME", utf8);
    if (!net.isEmpty())
        return QString::fromUtf8(net);
    return QString::fromLatin1(property(dpy, window, "WM_NAME", XA_STRING));
}

// Errors about windows that vanished between listing and asking are expected.
int ignoreErrors(Display *, XErrorEvent *)
{
    // Xlib's default handler would end the process; with this one the failed call just returns.
    return 0;
}

} // namespace

XSession::~XSession()
{
    close();
}

bool XSession::open(const QString &display)
{
    close();
    dpy = XOpenDisplay(display.toLocal8Bit().constData());
    if (!dpy)
        return false;
    // The handler applies to the whole process, not to this connection alone.
    XSetErrorHandler(ignoreErrors);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) {
        close();
        return false;
    }
    return true;
}

void XSession::close()
{
    if (dpy)
        XCloseDisplay(dpy);
    dpy = nullptr;
}

QList<XSession::WindowInfo> XSession::viewableWindows() const
{
    QList<WindowInfo> out;
    if (!dpy)
        return out;
    const Window root = DefaultRootWindow(dpy);
    // Each window waits with what it passes on to its children: the root's child above
    // it, whose order among the root's children is the stacking order.
    struct Pending {
        Window window;
        bool isRoot;
        WindowInfo top;
    };
    // A breadth-first walk from the root, which is not itself reported.
    QList<Pending> pending{{root, true, {}}};
    while (!pending.isEmpty()) {
        const Pending parent = pending.takeFirst();
        Window rootReturn = 0, parentReturn = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, parent.window, &rootReturn, &parentReturn, &children, &count))
            continue;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            // Skipping a window skips its subtree too, as nothing below an unmapped window is
            // viewable.
            if (!XGetWindowAttributes(dpy, children[i], &attributes)
                || attributes.map_state != IsViewable)
                continue;
            int x = 0, y = 0;
            Window child = 0;
            // The attributes give a position relative to the parent, so the window's own origin is
            // translated: a borderless child at 4,24 in a frame at 100,50 gives 104,74.
            XTranslateCoordinates(dpy, children[i], root, 0, 0, &x, &y, &child);
            WindowInfo info;
            info.id = children[i];
            info.pid = windowPid(dpy, children[i]);
            info.name = windowName(dpy, children[i]);
            info.rect = QRect(x, y, attributes.width, attributes.height);
            info.overrideRedirect = attributes.override_redirect;
            info.frame = parent.isRoot ? info.id : parent.top.frame;
            info.frameRect = parent.isRoot ? info.rect : parent.top.frameRect;
            // The server lists children bottom first, so a higher level lies above. If the root
            // holds A and then B, and B holds C, A gets level 0 and both B and C get 1.
            info.stackLevel = parent.isRoot ? int(i) : parent.top.stackLevel;
            out << info;
            pending << Pending{children[i], false, info};
        }
        if (children)
            XFree(children);
    }
    return out;
}

unsigned long XSession::focusWindow() const
{
    if (!dpy)
        return 0;
    Window focus = 0;
    int revert = 0;
    // May also yield None or PointerRoot, which are not windows.
    XGetInputFocus(dpy, &focus, &revert);
    return focus;
}

bool XSession::windowManagerRunning() const
{
    return dpy
           && !property(dpy, DefaultRootWindow(dpy), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).isEmpty();
}

void XSession::resize(unsigned long window, QSize size)
{
    // Under a window manager this is only a request, so the new size may not be in force on
    // return.
    XResizeWindow(dpy, window, unsigned(size.width()), unsigned(size.height()));
    sync();
}

void XSession::sync() const
{
    XSync(dpy, False);
}

void XSession::moveTo(QPoint screen)
{
    XTestFakeMotionEvent(dpy, -1, screen.x(), screen.y(), CurrentTime);
    sync();
}

void XSession::press(int button)
{
    XTestFakeButtonEvent(dpy, unsigned(button), True, CurrentTime);
    sync();
}

void XSession::release(int button)
{
    XTestFakeButtonEvent(dpy, unsigned(button), False, CurrentTime);
    sync();
}

void XSession::click(QPoint screen, int button)
{
    moveTo(screen);
    press(button);
    release(button);
}

void XSession::doubleClick(QPoint screen)
{
    click(screen);
    // The first click can leave the pointer grabbed. A timeout is not reported; the second click
    // follows anyway.
    waitForPointerFree();
    click(screen);
}

bool XSession::waitForPointerFree(int timeoutMs) const
{
    // Taking the pointer succeeds only when nobody else holds it, frozen or not; it is
    // given back at once.
    const Window root = DefaultRootWindow(dpy);
    return waitUntil([&] {
        const int grabbed = XGrabPointer(dpy, root, False, 0, GrabModeAsync, GrabModeAsync, None,
                                         None, CurrentTime);
        if (grabbed != GrabSuccess)
            return false;
        // Synced so that this grab is gone before the caller's next click.
        XUngrabPointer(dpy, CurrentTime);
        sync();
        return true;
    }, timeoutMs);
}

void XSession::keyDown(const QString &key)
{
    const KeySym sym = XStringToKeysym(key.toLatin1().constData());
    // A keycode names a key, not a character: "a" and "A" press the same one, and Shift must be
    // held separately.
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, sym), True, CurrentTime);
    sync();
}

void XSession::keyUp(const QString &key)
{
    const KeySym sym = XStringToKeysym(key.toLatin1().constData());
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, sym), False, CurrentTime);
    sync();
}

void XSession::tap(const QString &key)
{
    keyDown(key);
    keyUp(key);
}

void XSession::type(const QString &text)
{
    // Keysym names of the punctuation a path holds; letters and digits name themselves.
    static const QHash<QChar, QString> names{
        {QLatin1Char('/'), QStringLiteral("slash")},  {QLatin1Char('.'), QStringLiteral("period")},
        {QLatin1Char('-'), QStringLiteral("minus")},  {QLatin1Char('_'), QStringLiteral("underscore")},
        {QLatin1Char(' '), QStringLiteral("space")},
    };
    // "COM42" holds Shift around each of C, O and M, then taps 4 and 2 plain. Characters other
    // than letters, digits and those in the table have no keysym under their own name.
    for (const QChar c : text) {
        const QString name = names.value(c, QString(c));
        const bool shifted = c.isUpper() || c == QLatin1Char('_');
        if (shifted)
            keyDown(QStringLiteral("Shift_L"));
        tap(name);
        if (shifted)
            keyUp(QStringLiteral("Shift_L"));
    }
}
