// A broken invariant ends the run as a crash, so libFuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_REQUIRE(condition)                                                             \
    do {                                                                                    \
        if (!(condition)) {                                                                 \
            std::fprintf(stderr, "invariant broken at %s:%d: %s\n", __FILE__, __LINE__,     \
                         #condition);                                                       \
            std::abort();                                                                   \
        }                                                                                   \
    } while (false)
