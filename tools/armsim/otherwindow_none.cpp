// Where the display is not X11 (or no X11 headers were found), no other window is seen.
#include "otherwindow.h"

struct OtherWindow::X {
};

OtherWindow::OtherWindow(const QString &titleStart) : m_titleStart(titleStart) {}

OtherWindow::~OtherWindow() = default;

std::optional<OtherWindow::Place> OtherWindow::find()
{
    return std::nullopt;
}
