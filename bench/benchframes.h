#pragma once

// The frame lists the action-file and action-table benchmarks measure: varied durations
// and positions, so neither the text nor the table is made of one repeated row.
#include "actioninfo.h"

inline ActionList makeFrames(int count)
{
    ActionList frames;
    frames.reserve(count);
    for (int i = 0; i < count; ++i) {
        ActionInfo f;
        f.duration = 30 + i % 30000;
        for (int s = 0; s < 6; ++s)
            f.servoPos[size_t(s)] = 500 + (i * 7 + s * 311) % 2001;
        frames.append(f);
    }
    return frames;
}
