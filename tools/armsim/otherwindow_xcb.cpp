// The other window on X11: a connection of its own to the display, the window manager's
// _NET_CLIENT_LIST, each window's _NET_WM_NAME (or WM_NAME), its place on the root window
// and the frame the window manager put around it (_NET_FRAME_EXTENTS).
#include "otherwindow.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// Owns a reply that xcb allocated with malloc, so each early return or continue below still frees
// it. The pointer is null when the request failed, so test the object before using the arrow.
template <typename T>
struct Reply {
    T *p = nullptr;
    explicit Reply(T *reply) : p(reply) {}
    ~Reply() { std::free(p); }
    Reply(const Reply &) = delete;
    Reply &operator=(const Reply &) = delete;
    explicit operator bool() const { return p != nullptr; }
    T *operator->() const { return p; }
};

} // namespace

struct OtherWindow::X {
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;

    ~X()
    {
        if (connection)
            xcb_disconnect(connection);
    }

    xcb_atom_t atom(const char *name)
    {
        // The argument 1 asks only for an atom that already exists. A name nobody has registered
        // gives XCB_ATOM_NONE, which property() turns into empty bytes.
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The property's bytes, at most `longs` 32-bit units of it.
    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, uint32_t longs)
    {
        if (name == XCB_ATOM_NONE)
            return {};
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, name, type, 0, longs), nullptr));
        // A property the window lacks comes back as a reply of type none, not as a failure.
        if (!reply || reply->type == XCB_ATOM_NONE)
            return {};
        // The value lies inside the reply, so it is copied before the reply is freed.
        return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.p)),
                          xcb_get_property_value_length(reply.p));
    }
};

OtherWindow::OtherWindow(const QString &titleStart) : m_titleStart(titleStart)
{
    // Only where this program's own windows are on X11, so that the places agree.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screen);
    // xcb_connect returns an object even on failure, and that too must be disconnected. m_x stays
    // null then, which find() takes as nothing to look for.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    m_x = std::make_unique<X>();
    m_x->connection = connection;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Walks to the screen number that the display name gave; its root is the one whose window list
    // is read.
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    m_x->root = it.data->root;
}

OtherWindow::~OtherWindow() = default;

std::optional<OtherWindow::Place> OtherWindow::find()
{
    if (!m_x)
        return std::nullopt;
    X &x = *m_x;
    // Each window id takes one 32-bit unit, so at most 4096 windows are looked at.
    const QByteArray list = x.property(x.root, x.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 4096);
    const xcb_atom_t netName = x.atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = x.atom("UTF8_STRING");
    const xcb_atom_t extentsAtom = x.atom("_NET_FRAME_EXTENTS");
    const auto *windows = reinterpret_cast<const xcb_window_t *>(list.constData());
    for (int i = 0; i < list.size() / int(sizeof(xcb_window_t)); ++i) {
        const xcb_window_t window = windows[i];
        QString title = QString::fromUtf8(x.property(window, netName, utf8, 256));
        // Windows without the UTF-8 title may still carry the older WM_NAME.
        if (title.isEmpty())
            title = QString::fromLocal8Bit(x.property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 256));
        if (!title.startsWith(m_titleStart))
            continue;
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            x.connection, xcb_get_window_attributes(x.connection, window), nullptr));
        // A hidden match does not end the search; a later window with the same title start may be
        // visible.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(x.connection, xcb_get_geometry(x.connection, window), nullptr));
        // The geometry's own position is relative to the parent, which may be the window manager's
        // frame, so the contents' corner is translated to the root window.
        Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
            x.connection, xcb_translate_coordinates(x.connection, window, x.root, 0, 0), nullptr));
        if (!geometry || !origin)
            continue;
        QRect frame(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        int titleHeight = 0;
        const QByteArray extents = x.property(window, extentsAtom, XCB_ATOM_CARDINAL, 4);
        // Without complete extents the frame stays the bare contents, with a title height of 0.
        if (extents.size() == 4 * int(sizeof(uint32_t))) {
            const auto *e = reinterpret_cast<const uint32_t *>(extents.constData());
            // The extents come as left, right, top, bottom. Contents of 800x600 at (100,130) with
            // extents 1, 1, 30, 1 give a frame of 802x631 at (99,100).
            frame.adjust(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
            titleHeight = int(e[2]);
        }
        return Place{frame, titleHeight};
    }
    return std::nullopt;
}
