#pragma once

#include <QRect>
#include <QString>

#include <memory>
#include <optional>

// Another program's top-level window on the X display this program's windows are on,
// found by the start of its title. The window manager's list of the windows it manages
// is asked afresh on every call; elsewhere than on X11 nothing is ever found.
class OtherWindow
{
public:
    struct Place {
        QRect frame;     // title bar and borders included, in screen coordinates
        int titleHeight; // the frame's top part above the window's contents
    };

    explicit OtherWindow(const QString &titleStart);
    ~OtherWindow();
    OtherWindow(const OtherWindow &) = delete;
    OtherWindow &operator=(const OtherWindow &) = delete;

    // Where the first managed window whose title starts with the text is now, if one is
    // there and mapped.
    std::optional<Place> find();

private:
    struct X;
    QString m_titleStart;
    std::unique_ptr<X> m_x;
};
