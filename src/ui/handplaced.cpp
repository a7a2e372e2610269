#include "handplaced.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QWidget>

namespace handplaced {

HeightGiver::HeightGiver(QWidget *container, int needed, int maxShift, const QList<QWidget *> &pictures)
    : QObject(container)
    , m_container(container)
    , m_needed(needed)
    , m_maxShift(maxShift)
    , m_pictures(pictures)
{
    for (QObject *child : container->children()) {
        if (auto *widget = qobject_cast<QWidget *>(child); widget && !widget->isWindow())
            m_designed.insert(widget, widget->geometry());
    }
    container->installEventFilter(this);
    place();
}

bool HeightGiver::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_container && event->type() == QEvent::Resize)
        place();
    return QObject::eventFilter(watched, event);
}

void HeightGiver::place()
{
    const int shift = qBound(0, m_needed - m_container->height(), m_maxShift);
    for (auto it = m_designed.cbegin(); it != m_designed.cend(); ++it) {
        QWidget *child = it.key();
        const QRect designed = it.value();
        if (m_pictures.contains(child)) {
            const int height = designed.height() - shift;
            const int width = designed.width() * height / designed.height();
            child->setGeometry(designed.x() + (designed.width() - width) / 2, designed.y(), width, height);
        } else {
            // Across only what the texts may have widened: the height is the form's.
            child->move(child->x(), designed.y() - shift);
        }
    }
}

void TextRoom::fit()
{
    for (QWidget *w : m_root->findChildren<QWidget *>()) {
        auto *label = qobject_cast<QLabel *>(w);
        auto *button = qobject_cast<QPushButton *>(w);
        const QString text = label ? label->text() : button ? button->text() : QString();
        if (text.isEmpty() || !w->parentWidget())
            continue;
        if (!m_designed.contains(w))
            m_designed.insert(w, {w->x(), w->width(), w->minimumWidth(), w->maximumWidth()});
        const Designed form = m_designed.value(w);
        const int needed = w->sizeHint().width();
        if (w->parentWidget()->layout()) {
            // In a layout: a width limit below the text is lifted (a fixed width stays fixed,
            // at the text's), and put back once the text fits it again.
            const bool lift = needed > form.maxWidth;
            w->setMaximumWidth(lift ? needed : form.maxWidth);
            w->setMinimumWidth(lift && form.minWidth == form.maxWidth ? needed : form.minWidth);
            continue;
        }
        const int wanted = qBound(w->minimumWidth(), qMax(form.width, needed), w->maximumWidth());
        const Qt::Alignment align = label ? label->alignment() & Qt::AlignHorizontal_Mask : Qt::AlignHCenter;
        int left = form.x;
        if (align & (Qt::AlignRight | Qt::AlignTrailing))
            left = form.x + form.width - wanted;
        else if (align & Qt::AlignHCenter)
            left = form.x - (wanted - form.width) / 2;
        w->setGeometry(left, w->y(), wanted, w->height());
    }
}

} // namespace handplaced
