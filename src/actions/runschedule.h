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

// The speed override: 100 plays the frames at their own pace, 200 twice as fast, 50 at
// half speed.
constexpr int kNormalSpeed = 100;
constexpr int kMinSpeed = 10;
constexpr int kMaxSpeed = 400;
constexpr int kSpeedStep = 10;

// How long a frame of `durationMs` lasts at `speedPercent` (10 to 400): durationMs x 100 /
// speedPercent to the nearest millisecond, halves up. At 100 % the frame's own duration,
// whatever it holds; a duration of none or less stays as it is; a duration too long to
// scale stops at the longest the type holds.
qint64 scaled(qint64 durationMs, int speedPercent);

// The move time a frame's command carries at `speedPercent`. At 100 % the frame's own
// duration, so that a frame too long for a command is dropped by the writer as always;
// at any other speed the scaled time, at most the 65535 ms a command can carry.
qint64 moveTime(qint64 durationMs, int speedPercent);

} // namespace runschedule
