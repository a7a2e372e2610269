/*
 * Adds and scales durations so that a result too large stops at the type's limit instead of
 * overflowing.
 */
#include "runschedule.h"

#include <algorithm>
#include <limits>

namespace runschedule {

Clock::time_point after(Clock::time_point due, qint64 durationMs)
{
    using std::chrono::milliseconds;
    constexpr Clock::time_point kEnd = Clock::time_point::max();
    // The longest wait the clock's duration can hold, in whole milliseconds.
    constexpr qint64 kLongestMs =
        std::chrono::duration_cast<milliseconds>(Clock::duration::max()).count();
    if (durationMs <= 0)
        return due;
    // Must come before the conversion below, which multiplies into the clock's finer unit and
    // could overflow.
    if (durationMs > kLongestMs)
        return kEnd;
    const Clock::duration wait = milliseconds(durationMs);
    // Subtracting from the end cannot overflow, while testing due + wait could.
    if (due > kEnd - wait)
        return kEnd;
    return due + wait;
}

qint64 scaled(qint64 durationMs, int speedPercent)
{
    if (speedPercent == kNormalSpeed || durationMs <= 0)
        return durationMs;
    const qint64 speed = qBound(kMinSpeed, speedPercent, kMaxSpeed);
    constexpr qint64 kLongest = std::numeric_limits<qint64>::max();
    // Whole hundredths first, then the remainder, so that no product can overflow.
    const qint64 whole = durationMs / speed;
    // For 1001 ms at 300: whole is 3, rest 101, restScaled (10100 + 150) / 300 = 34, and the
    // result 334.
    const qint64 rest = durationMs % speed;
    const qint64 restScaled = (rest * kNormalSpeed + speed / 2) / speed;
    if (whole > (kLongest - restScaled) / kNormalSpeed)
        return kLongest;
    return whole * kNormalSpeed + restScaled;
}

qint64 moveTime(qint64 durationMs, int speedPercent)
{
    // The cap applies to scaled times only; at normal speed the duration passes unchanged, even
    // above it.
    constexpr qint64 kLongestMove = 65535;
    if (speedPercent == kNormalSpeed)
        return durationMs;
    return std::min(scaled(durationMs, speedPercent), kLongestMove);
}

} // namespace runschedule
