#pragma once
// What every fuzz target shares: a check that ends the run with a message when a property of a
// parser's result fails (libFuzzer keeps the input, as for a crash).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Fails the run like a crash: the input is written out by libFuzzer as a crash artifact.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)
