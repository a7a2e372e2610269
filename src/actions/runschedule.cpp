#include "runschedule.h"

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
    if (durationMs > kLongestMs)
        return kEnd;
    const Clock::duration wait = milliseconds(durationMs);
    if (due > kEnd - wait)
        return kEnd;
    return due + wait;
}

} // namespace runschedule
