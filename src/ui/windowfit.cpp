#include "windowfit.h"

#include <QEvent>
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

namespace {

// On X11 the frame is known only once the window manager has framed the shown window: the
// window is fitted again then, once, with the frame inside the free area.
class FitOnceFramed : public QObject
{
public:
    FitOnceFramed(QWidget &window, const QSize &designed, const QRect &available)
        : QObject(&window), m_window(window), m_designed(designed), m_available(available)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // By the first painting the window is mapped, hence framed.
        if (watched == &m_window && event->type() == QEvent::Paint && m_window.windowHandle()
            && !m_window.windowHandle()->frameMargins().isNull()) {
            m_window.removeEventFilter(this);
            const QRect fitted = openingGeometry(m_designed, m_available, m_window.windowHandle()->frameMargins());
            if (!fitted.isNull())
                m_window.setGeometry(fitted);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget &m_window;
    QSize m_designed;
    QRect m_available;
};

} // namespace

void show(QWidget &window)
{
    // Made before it is shown, so that the window system can tell the frame it will get
    // (Windows can; X11 learns it from the window manager once the window is shown).
    window.winId();
    QScreen *screen = window.windowHandle() ? window.windowHandle()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QMargins frame = window.windowHandle()->frameMargins();
        const QRect fitted = openingGeometry(window.size(), screen->availableGeometry(), frame);
        if (!fitted.isNull()) {
            if (frame.isNull())
                new FitOnceFramed(window, window.size(), screen->availableGeometry());
            window.setGeometry(fitted);
        }
    }
    window.show();
}

} // namespace windowfit
