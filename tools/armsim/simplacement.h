#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// Where the simulated arm's window goes so that it and the program's main window are both
// in sight: beside the main window where the screen leaves room, else over the part of it
// that hides the least. All rectangles are frames (title bar and borders included), in
// screen coordinates.
namespace simplacement {

// The program's main window opens at this size, or at the available area's size where
// that is smaller.
constexpr QSize kMainWindowSize{1400, 791};

// Where the main window is expected before it appears: its opening size, with the window
// manager's `frame` around it, at the top-left corner of the available area and no larger
// than that area.
QRect expectedMainFrame(const QRect &available, const QMargins &frame);

// The simulated arm's window beside `mainFrame`, inside `available`:
// - where the wider side of the main window leaves at least `minimum`'s width free, it
//   takes all of that side's width and the available area's full height;
// - otherwise it takes its `minimum` size at the corner of the available area where it
//   hides the least of the main window, and never over the main window's title bar
//   (`mainTitleHeight` high) where a corner leaves that free, so the main window can
//   still be moved and closed. A top corner may move down to just below that title bar.
//   Where corners tie (a main window that fills the screen), the top right goes first,
//   just below the title bar: it lies over the action list, empty when the program
//   starts.
QRect besideMain(const QRect &available, const QRect &mainFrame, int mainTitleHeight,
                 const QSize &minimum);

} // namespace simplacement
