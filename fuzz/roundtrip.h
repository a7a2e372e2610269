#pragma once

#include "actionfile.h"
#include "fuzzcheck.h"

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
    for (int servoType : {0, 1, 2}) {
        const QByteArray saved = actionfile::toXml(result.frames, servoType);
        const LoadResult again = actionfile::readXml(saved);
        FUZZ_CHECK(again.status == LoadResult::Loaded, "a saved file opens again");
        FUZZ_CHECK(again.frames == result.frames, "a saved file reads back as the same frames");
        FUZZ_CHECK(actionfile::toXml(again.frames, servoType) == saved,
                   "saving what was read back gives the same text");
    }
}
