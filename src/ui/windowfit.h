#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// The window on a screen smaller than it was designed for (a 1366 x 768 laptop with a
// taskbar): it opens filling the screen's free area instead of running off its edge.
namespace windowfit {

// Where a window of `designed` size, with `frame` around it, opens in a free area
// `available`: a null rectangle when it fits as it is (the window system places it), else
// the window's own area (without its frame), as large as fits with the frame inside the
// free area and placed at its top left.
QRect openingGeometry(const QSize &designed, const QRect &available, const QMargins &frame);

// Shows `window` as the program opens it: within the free area of its screen.
void show(QWidget &window);

} // namespace windowfit
