#pragma once

#include <cstdio>
#include <cstdlib>

// A property that must hold for every input: when it does not, the input is a finding,
// so the run stops here and libFuzzer keeps the input that broke it.
#define FUZZ_CHECK(cond, what)                                                         \
    do {                                                                               \
        if (!(cond)) {                                                                 \
            std::fprintf(stderr, "property broken at %s:%d: %s (%s)\n", __FILE__,      \
                         __LINE__, what, #cond);                                       \
            std::abort();                                                              \
        }                                                                              \
    } while (0)
