#include "frame_count.h"

namespace {

constexpr unsigned NOT_A_DIGIT = 36;

// C's isspace in the "C" locale.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

unsigned digit_value(char c) {
    if (c >= '0' && c <= '9') return unsigned(c - '0');
    if (c >= 'a' && c <= 'z') return unsigned(c - 'a') + 10;
    if (c >= 'A' && c <= 'Z') return unsigned(c - 'A') + 10;
    return NOT_A_DIGIT;
}

}  // namespace

bool parse_frame_count(const char* text, size_t length, uint32_t& frames) {
    size_t at = 0;
    while (at < length && is_space(text[at])) ++at;
    bool negative = false;
    if (at < length && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    uint64_t base = 10;
    if (at < length && text[at] == '0') {
        base = 8;
        // "0x" counts as a prefix only with a hexadecimal digit after it;
        // else the 0 is the number and the x is left over.
        if (at + 2 < length && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
            digit_value(text[at + 2]) < 16) {
            base = 16;
            at += 2;
        }
    }
    const size_t digits = at;
    uint64_t value = 0;
    bool too_large = false;
    for (; at < length && digit_value(text[at]) < base; ++at)
        too_large |= __builtin_mul_overflow(value, base, &value) ||
                     __builtin_add_overflow(value, digit_value(text[at]), &value);
    if (at == digits || at != length || too_large) return false;
    if (negative) value = 0 - value;
    if (value < 1 || value > MAX_FRAME_COUNT) return false;
    frames = static_cast<uint32_t>(value);
    return true;
}
