#pragma once

// What a user sees of a window, measured: texts narrower than they are, controls off the
// window or on top of each other, and entries of a drop-down list that cannot be read
// under the mouse. Shared by the window's layout test and the layout probe that the
// real-display tests run.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <functional>

namespace layoutcheck {

// A widget's name for a report: its object name, or its place under its parent.
inline QString nameOf(const QWidget *w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    const QWidget *parent = w->parentWidget();
    if (!parent)
        return QString::fromLatin1(w->metaObject()->className());
    const int index = parent->children().indexOf(const_cast<QWidget *>(w));
    return QStringLiteral("%1/%2#%3").arg(nameOf(parent), QLatin1String(w->metaObject()->className())).arg(index);
}

// Runs `look` once with each page of `tabs` current (a page is laid out only while it is
// shown), with the page's index; the widgets outside the pages are there each time.
inline void forEachPage(QTabWidget &tabs, const std::function<void(int page)> &look)
{
    const int current = tabs.currentIndex();
    for (int page = 0; page < tabs.count(); ++page) {
        tabs.setCurrentIndex(page);
        QApplication::processEvents();
        look(page);
    }
    tabs.setCurrentIndex(current);
    QApplication::processEvents();
}

// The text a widget shows, or none for widgets that show no text of their own.
inline QString textOf(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->pixmap(Qt::ReturnByValue).isNull() ? label->text() : QString();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    if (auto *tabs = qobject_cast<const QTabBar *>(w)) {
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        return titles.join(QLatin1Char('|'));
    }
    if (auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
        return spin->text();
    return QString();
}

// Every text widget shown now whose width is below what its text needs (its size hint).
inline QStringList clippedTexts(const QWidget &window)
{
    QStringList found;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        if (!w->isVisibleTo(&window) || textOf(w).trimmed().isEmpty())
            continue;
        const int needed = w->sizeHint().width();
        if (w->width() < needed)
            found << QStringLiteral("%1 \"%2\": %3 px wide, its text needs %4")
                         .arg(nameOf(w), textOf(w))
                         .arg(w->width())
                         .arg(needed);
    }
    return found;
}

// A control shown on the window: what the user clicks, drags or types into.
struct Placed {
    QString name;
    QRect rect;        // in window coordinates
    bool whole = true; // no parent, nor the window, cuts any of it off
};

inline bool isControl(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QComboBox *>(w)
           || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QLineEdit *>(w)
           || qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QTabBar *>(w);
}

inline QRect inWindow(const QWidget &window, const QWidget *w)
{
    return QRect(w == &window ? QPoint(0, 0) : w->mapTo(&window, QPoint(0, 0)), w->size());
}

// The controls shown now. A control inside another (the entry of a number box, the
// scroll bars of the table) counts as part of its owner.
inline QList<Placed> shownControls(const QWidget &window)
{
    QList<Placed> placed;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        if (!w->isVisibleTo(&window) || !isControl(w))
            continue;
        bool inner = false;
        QRect visible = inWindow(window, w);
        for (QWidget *up = w->parentWidget(); up; up = up->parentWidget()) {
            inner = inner || (up != &window && (isControl(up) || qobject_cast<QAbstractItemView *>(up)));
            visible &= inWindow(window, up);
        }
        if (!inner)
            placed << Placed{nameOf(w), inWindow(window, w), visible == inWindow(window, w)};
    }
    return placed;
}

// What is wrong with controls `now` against the same window at `reference` (its designed
// size): a control cut off by the window or a panel, or one that now overlaps another it
// did not overlap there (the direction pad's buttons interlock by design).
inline QStringList crowdedControls(const QList<Placed> &now, const QList<Placed> &reference)
{
    QHash<QString, QRect> before;
    for (const Placed &p : reference)
        before.insert(p.name, p.rect);
    QStringList found;
    for (int i = 0; i < now.size(); ++i) {
        if (!now[i].whole)
            found << QStringLiteral("%1 is cut off").arg(now[i].name);
        for (int j = i + 1; j < now.size(); ++j) {
            if (now[i].rect.intersects(now[j].rect)
                && !before.value(now[i].name).intersects(before.value(now[j].name)))
                found << QStringLiteral("%1 overlaps %2").arg(now[i].name, now[j].name);
        }
    }
    return found;
}

// The colour that covers most of `image`.
inline QRgb dominantColour(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) & 0xffffff];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return best;
}

inline int colourDistance(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

// The strongest contrast to `background` in `image`: the text's core strokes.
inline int strongestContrast(const QImage &image, QRgb background)
{
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, colourDistance(image.pixel(x, y), background));
    return strongest;
}

// Opens `box`'s list (with `open`, or as the toolkit opens it) and moves the mouse onto
// entry `row`, as a user does. Empty when the entry then has the highlight colour, stands
// out from an entry beside it and its text from its background; else what is wrong. The
// list is closed again.
inline QString hoveredEntryProblem(QComboBox &box, int row, const std::function<void()> &open = {})
{
    // Between a clearly visible and an unreadable difference (sums over red, green, blue).
    constexpr int kReadable = 150;
    if (open)
        open();
    else
        box.showPopup();
    QAbstractItemView *view = box.view();
    const auto close = qScopeGuard([&box] { box.hidePopup(); });
    if (!QTest::qWaitForWindowExposed(view->window()))
        return QStringLiteral("the list did not open");
    const QModelIndex hovered = box.model()->index(row, box.modelColumn());
    const int otherRow = row > 0 ? row - 1 : row + 1;
    const QModelIndex other = box.model()->index(otherRow, box.modelColumn());
    view->scrollTo(hovered);
    QApplication::processEvents();
    const QRect rect = view->visualRect(hovered);
    QMouseEvent move(QEvent::MouseMove, rect.center(), view->viewport()->mapToGlobal(rect.center()),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QApplication::processEvents();
    if (view->currentIndex() != hovered)
        return QStringLiteral("the entry under the mouse is not the current one");
    // Only what the list shows of the entries: an entry wider than the list runs on past it.
    const QRect shown = view->viewport()->rect();
    const QImage shot = view->viewport()->grab(rect & shown).toImage();
    const QImage beside = view->viewport()->grab(view->visualRect(other) & shown).toImage();
    const QRgb background = dominantColour(shot);
    const QRgb highlight = view->palette().color(QPalette::Highlight).rgb() & 0xffffff;
    if (colourDistance(background, highlight) > 30)
        return QStringLiteral("the entry under the mouse is drawn on %1, not the highlight %2")
            .arg(QColor(background).name(), QColor(highlight).name());
    if (colourDistance(background, dominantColour(beside)) < kReadable)
        return QStringLiteral("the entry under the mouse does not stand out from the one beside it");
    if (strongestContrast(shot, background) < kReadable)
        return QStringLiteral("the text under the mouse hardly differs from its background %1")
            .arg(QColor(background).name());
    return QString();
}

} // namespace layoutcheck
