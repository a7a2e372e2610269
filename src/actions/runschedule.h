#pragma once

#include <QtGlobal>

#include <chrono>

// When the frames of an online run fall due: each one once the durations of all frames
// before it have passed since the pass began. A file may hold durations up to 2^63 - 1 ms,
// far beyond what the clock counts in nanoseconds, so a due time that would pass the
// clock's last moment stops there (a wait that only a stop or the end of the program
// ends) rather than wrapping round into the past and playing on at once.
namespace runschedule {

using Clock = std::chrono::steady_clock;

// The moment `durationMs` after `due`; a negative duration counts as none.
Clock::time_point after(Clock::time_point due, qint64 durationMs);

} // namespace runschedule
