#pragma once

// Waiting for the simulated arm's line to fall quiet, between the timed steps of the
// benchmarks that drive the real window against it.
#include "armsim.h"
#include "windowdriver.h"

#include <chrono>

// Runs the window's events until the simulator has received nothing new for `quietMs`.
inline void waitForQuietLine(ArmSim &sim, int quietMs = 300)
{
    int seen = -1;
    auto quietSince = std::chrono::steady_clock::now();
    runUntil([&] {
        const int now = sim.frames().size();
        if (now != seen) {
            seen = now;
            quietSince = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - quietSince >= std::chrono::milliseconds(quietMs);
    }, 120000);
}
