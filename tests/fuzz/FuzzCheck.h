#pragma once

// The fuzzer's own crash: a broken promise of the code under test.
#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition)) {   \
            __builtin_trap(); \
        }                     \
    } while (false)
