// The keyboard's state on an X11 display: a connection of its own to the display the
// program runs on, opened at the first question, asking the server for the keys down.
#include "keyboardstate.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

class XKeyboard
{
public:
    ~XKeyboard()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    std::optional<bool> isDown(quint32 keycode)
    {
        if (keycode == 0 || keycode > 255 || !connected())
            return std::nullopt;
        const xcb_query_keymap_cookie_t cookie = xcb_query_keymap(m_connection);
        xcb_query_keymap_reply_t *reply = xcb_query_keymap_reply(m_connection, cookie, nullptr);
        if (!reply)
            return std::nullopt;
        const bool down = (reply->keys[keycode / 8] >> (keycode % 8)) & 1;
        std::free(reply);
        return down;
    }

private:
    bool connected()
    {
        if (m_tried)
            return m_connection != nullptr;
        m_tried = true;
        // Only where the window itself is on X11: another platform plugin gives key codes
        // of its own.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return false;
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection)) {
            xcb_disconnect(m_connection);
            m_connection = nullptr;
        }
        return m_connection != nullptr;
    }

    xcb_connection_t *m_connection = nullptr;
    bool m_tried = false;
};

} // namespace

KeyDownProbe windowSystemKeyDown()
{
    auto keyboard = std::make_shared<XKeyboard>();
    return [keyboard](const QKeyEvent &event) { return keyboard->isDown(event.nativeScanCode()); };
}
