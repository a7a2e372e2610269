#include "handplaced.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QEvent>
#include <QLabel>
#include <QLayout>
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

namespace {

// The text that `w` shows of its own, or none where it is no text widget.
QString textOf(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    if (auto *number = qobject_cast<const QAbstractSpinBox *>(w))
        return number->text();
    return QString();
}

bool placedByHand(const QWidget *w)
{
    return !w->isWindow() && w->parentWidget() && !w->parentWidget()->layout();
}

} // namespace

const TextRoom::Designed &TextRoom::designed(QWidget *w)
{
    auto it = m_designed.find(w);
    if (it == m_designed.end())
        it = m_designed.insert(w, {w->x(), w->width(), w->minimumWidth(), w->maximumWidth()});
    return it.value();
}

void TextRoom::placeWidth(QWidget *w, int wanted, Qt::Alignment align)
{
    const Designed form = designed(w);
    wanted = qBound(w->minimumWidth(), qMax(form.width, wanted), w->maximumWidth());
    int left = form.x;
    if (align & (Qt::AlignRight | Qt::AlignTrailing))
        left = form.x + form.width - wanted;
    else if (align & Qt::AlignHCenter)
        left = form.x - (wanted - form.width) / 2;
    w->setGeometry(left, w->y(), wanted, w->height());
}

void TextRoom::fit()
{
    QList<QWidget *> panels;
    for (QWidget *w : m_root->findChildren<QWidget *>()) {
        if (textOf(w).isEmpty() || !w->parentWidget())
            continue;
        const Designed form = designed(w);
        const int needed = w->sizeHint().width();
        if (w->parentWidget()->layout()) {
            // In a layout: a width limit below the text is lifted (a fixed width stays fixed,
            // at the text's), and put back once the text fits it again. A button takes at
            // least its text's width from its row, whose other cells give way; a label may
            // show a text of any length (a file's path) and keeps its limits.
            const bool lift = needed > form.maxWidth;
            w->setMaximumWidth(lift ? needed : form.maxWidth);
            int least = lift && form.minWidth == form.maxWidth ? needed : form.minWidth;
            if (qobject_cast<QAbstractButton *>(w))
                least = qMax(least, needed);
            w->setMinimumWidth(least);
            if (placedByHand(w->parentWidget()) && !panels.contains(w->parentWidget()))
                panels << w->parentWidget();
            continue;
        }
        auto *label = qobject_cast<QLabel *>(w);
        placeWidth(w, needed, label ? label->alignment() & Qt::AlignHorizontal_Mask : Qt::AlignHCenter);
    }
    for (QWidget *panel : qAsConst(panels))
        placeWidth(panel, panel->layout()->totalMinimumSize().width(), Qt::AlignLeft);
}

} // namespace handplaced
