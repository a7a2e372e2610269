#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QRect>

class QWidget;

// Widgets that the form places by hand, without a layout (the arm's panel, the coordinate
// tab, the servo boxes), kept usable where the form's sizes do not hold: on a screen
// lower than the window was designed for, and with texts longer than their places.
namespace handplaced {

// Lets `container` be lower than `needed`, the height its children were placed for: they
// move up by the difference, at most `maxShift` (the room left empty above them), and the
// `pictures` among them stay at the top and shrink by it instead, keeping their shape. At
// `needed` or higher everything stands where the form put it.
class HeightGiver : public QObject
{
public:
    HeightGiver(QWidget *container, int needed, int maxShift, const QList<QWidget *> &pictures = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QWidget *m_container;
    int m_needed;
    int m_maxShift;
    QList<QWidget *> m_pictures;
    QHash<QWidget *, QRect> m_designed;
};

// Widens every text widget under `root` (label, button, check box, number box) whose text
// needs more room than the form gave it, and gives a widened one back its own width once its
// text fits again. One placed by hand grows away from the side its text is aligned to (a
// right-aligned label towards the left), so that it stays beside what it names; one in a
// layout has its width limit lifted, and where that layout belongs to a panel placed by
// hand (the legend on the arm's picture), the panel widens to the right as far as its
// layout then needs. Run after every change of texts.
class TextRoom
{
public:
    explicit TextRoom(QWidget *root) : m_root(root) {}
    void fit();

private:
    // The form's own place and limits of a widget, before any widening.
    struct Designed {
        int x;
        int width;
        int minWidth;
        int maxWidth;
    };
    const Designed &designed(QWidget *w);
    // Sets the width of `w`, placed by hand, to `wanted` within its limits, growing it away
    // from the side `align` holds.
    void placeWidth(QWidget *w, int wanted, Qt::Alignment align);

    QWidget *m_root;
    QHash<QWidget *, Designed> m_designed;
};

} // namespace handplaced
