// What the fuzz targets share: a broken promise stops the run with the
// input's context, as libFuzzer then saves the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

// Stops the run where `holds` is false, saying `what` was promised.
#define FUZZ_CHECK(holds, what)                                                            \
    do {                                                                                   \
        if (!(holds)) {                                                                    \
            std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, what); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (false)
