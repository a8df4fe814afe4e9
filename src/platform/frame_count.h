// A count of frames as starfield-capture --frames takes it, for the targets
// that take one from elsewhere (the bare PC's test image, from QEMU).
#pragma once

#include <stddef.h>
#include <stdint.h>

// The most frames starfield-capture --frames takes.
constexpr uint32_t MAX_FRAME_COUNT = 100000000;

// Reads the first `length` characters of `text` as starfield-capture
// --frames does (C's strtoull in base 0 over the whole text: white space
// first, a sign, 0x for hexadecimal and 0 for octal, the negative modulo
// 2^64, more than 64 bits refused) and takes 1..MAX_FRAME_COUNT. False,
// leaving `frames` alone, for anything else. Freestanding.
bool parse_frame_count(const char* text, size_t length, uint32_t& frames);
