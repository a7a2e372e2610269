#pragma once

#include <functional>
#include <optional>

class QKeyEvent;

// Whether the key of a key event is down on the keyboard right now, as the window system
// knows it; no answer where the window system cannot be asked (or the event names no key
// of the keyboard, as a synthetic one does).
//
// The X server repeats a held key as a release and a press. The toolkit flags such a pair
// as a repeat only when the press has already arrived as it looks at the release; a pair
// split by that look reaches the window as a real release. The keyboard's own state tells
// the two apart without guessing from the timing of the events: a repeated key is still
// down when the release is handled, a key let go is not.
using KeyDownProbe = std::function<std::optional<bool>(const QKeyEvent &)>;

// The window system's answer (only the X11 build can ask; elsewhere repeats come flagged
// and the probe answers nothing).
KeyDownProbe windowSystemKeyDown();
