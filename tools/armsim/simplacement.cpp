/*
 * Works out window places from rectangles alone, without asking the screen or any window. The
 * expected main frame can stand in for a real one as input to besideMain(), which first tries the
 * free strips left and right of it. Failing those, it compares six places along the available
 * area's edges.
 */
#include "simplacement.h"

#include <algorithm>

namespace simplacement {

QRect expectedMainFrame(const QRect &available, const QMargins &frame)
{
    const QSize framed = kMainWindowSize.grownBy(frame);
    return QRect(available.topLeft(), framed.boundedTo(available.size()));
}

namespace {

qint64 area(const QRect &r)
{
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

} // namespace

QRect besideMain(const QRect &available, const QRect &mainFrame, int mainTitleHeight,
                 const QSize &minimum)
{
    // QRect::right() is the last column inside, so the difference is the free width: 1919 - 1399
    // leaves 520 columns, starting at 1400.
    const int rightFree = available.right() - mainFrame.right();
    const int leftFree = mainFrame.left() - available.left();
    if (std::max(rightFree, leftFree) >= minimum.width()) {
        if (rightFree >= leftFree)
            return QRect(mainFrame.right() + 1, available.top(), rightFree, available.height());
        return QRect(available.left(), available.top(), leftFree, available.height());
    }

    // Bounding the size also keeps top no greater than bottom, which std::clamp requires below.
    const QSize size = minimum.boundedTo(available.size());
    const int left = available.left();
    const int right = available.right() + 1 - size.width();
    const int top = available.top();
    const int bottom = available.bottom() + 1 - size.height();
    const int belowTitle = std::clamp(mainFrame.top() + mainTitleHeight, top, bottom);
    const QRect titleBar(mainFrame.topLeft(), QSize(mainFrame.width(), mainTitleHeight));
    // In the order that breaks ties.
    const QPoint corners[] = {{right, belowTitle}, {right, top}, {right, bottom},
                              {left, bottom}, {left, belowTitle}, {left, top}};
    QRect best;
    bool bestCoversTitle = true;
    qint64 bestHidden = -1;
    for (const QPoint &corner : corners) {
        const QRect place(corner, size);
        const bool coversTitle = place.intersects(titleBar);
        const qint64 hidden = area(place & mainFrame);
        // Clearing the title bar outranks hiding less; the strict comparison leaves ties to the
        // earlier corner.
        if (bestHidden < 0 || (bestCoversTitle && !coversTitle)
            || (coversTitle == bestCoversTitle && hidden < bestHidden)) {
            best = place;
            bestCoversTitle = coversTitle;
            bestHidden = hidden;
        }
    }
    return best;
}

} // namespace simplacement
