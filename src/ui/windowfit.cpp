#include "windowfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace windowfit {

QRect openingGeometry(const QSize &designed, const QRect &available, const QMargins &frame)
{
    const QSize room = available.size().shrunkBy(frame);
    if (designed.width() <= room.width() && designed.height() <= room.height())
        return QRect();
    return QRect(available.topLeft() + QPoint(frame.left(), frame.top()), designed.boundedTo(room));
}

void show(QWidget &window)
{
    // Made before it is shown, so that the window system can tell the frame it will get
    // (Windows can; X11 learns it only from the window manager, which keeps a window that
    // is too large within the screen itself).
    window.winId();
    QScreen *screen = window.windowHandle() ? window.windowHandle()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect fitted = openingGeometry(window.size(), screen->availableGeometry(),
                                             window.windowHandle()->frameMargins());
        if (!fitted.isNull())
            window.setGeometry(fitted);
    }
    window.show();
}

} // namespace windowfit
