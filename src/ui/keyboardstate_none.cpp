// Window systems other than X11 flag every repeated key event, so a release is always a
// key let go.
#include "keyboardstate.h"

KeyDownProbe windowSystemKeyDown()
{
    return [](const QKeyEvent &) { return std::optional<bool>(); };
}
