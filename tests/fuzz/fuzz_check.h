// What the fuzz targets share: a broken promise stops the run with the
// input's context, as libFuzzer then saves the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// Stops the run where `holds` is false, saying `what` was promised.
#define FUZZ_CHECK(holds, what)                                                            \
    do {                                                                                   \
        if (!(holds)) {                                                                    \
            std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, what); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (false)

// Whether `text` is a message a terminal prints as it is: one line with no
// control character.
inline bool plain_line(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}
