#pragma once

#include "actionfile.h"
#include "fuzzcheck.h"
#include "runschedule.h"

#include <chrono>

// An online run of the loaded frames: every frame falls due exactly its predecessor's
// duration later, or, where that lies past the clock's last moment, at that moment; due
// times never go back, whatever the durations.
inline void checkRunSchedule(const ActionList &frames)
{
    using runschedule::Clock;
    using std::chrono::milliseconds;
    // A pass that begins after a year of uptime.
    Clock::time_point due{std::chrono::hours(24 * 365)};
    for (const ActionInfo &frame : frames) {
        const Clock::time_point next = runschedule::after(due, frame.duration);
        FUZZ_CHECK(next >= due, "a frame never falls due before the one before it");
        const qint64 roomMs =
            std::chrono::duration_cast<milliseconds>(Clock::time_point::max() - due).count();
        if (frame.duration <= roomMs)
            FUZZ_CHECK(next - due == milliseconds(frame.duration),
                       "a frame falls due exactly one duration after the one before it");
        else
            FUZZ_CHECK(next == Clock::time_point::max(), "a wait past the clock's end stops there");
        due = next;
    }
}

// What any reader result must satisfy: a failure carries no frames, and loaded frames
// save to a file that reads back as the same frames under every servo type.
inline void checkLoadResult(const actionfile::LoadResult &result)
{
    using actionfile::LoadResult;
    if (result.status != LoadResult::Loaded) {
        FUZZ_CHECK(result.frames.isEmpty(), "a file that does not load gives no frames");
        if (result.status == LoadResult::Failed)
            FUZZ_CHECK(!result.error.isEmpty(), "a failed file says why");
        return;
    }
    for (const ActionInfo &frame : result.frames) {
        FUZZ_CHECK(frame.duration >= 0, "a loaded duration is not negative");
        for (int position : frame.servoPos)
            FUZZ_CHECK(position >= 0, "a loaded position is not negative");
    }
    checkRunSchedule(result.frames);
    for (int servoType : {0, 1, 2}) {
        const QByteArray saved = actionfile::toXml(result.frames, servoType);
        const LoadResult again = actionfile::readXml(saved);
        FUZZ_CHECK(again.status == LoadResult::Loaded, "a saved file opens again");
        FUZZ_CHECK(again.frames == result.frames, "a saved file reads back as the same frames");
        FUZZ_CHECK(actionfile::toXml(again.frames, servoType) == saved,
                   "saving what was read back gives the same text");
    }
}
