#include "change_scan.h"

namespace scaling {

// A row holds a star or two, if any: its bytes are compared 32 at a time,
// and the first that differs found from the xor of a word.
int first_difference(const uint8_t* now, const uint8_t* before, int c, int count) {
    constexpr int WORD = sizeof(uint64_t);
    constexpr int BLOCK = 4 * WORD;
    const auto changed = [&](int at) {
        uint64_t now_word = 0, before_word = 0;
        __builtin_memcpy(&now_word, now + at, WORD);
        __builtin_memcpy(&before_word, before + at, WORD);
        return now_word ^ before_word;
    };
    for (; c + BLOCK <= count; c += BLOCK)
        if ((changed(c) | changed(c + WORD) | changed(c + 2 * WORD) | changed(c + 3 * WORD)) != 0)
            break;
    for (; c + WORD <= count; c += WORD) {
        const uint64_t bits = changed(c);
        if (bits == 0) continue;
        // The first byte in memory is the word's lowest on a little-endian
        // machine, its highest on a big-endian one.
        const int bit = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? __builtin_ctzll(bits)
                                                                  : __builtin_clzll(bits);
        return c + bit / 8;
    }
    for (; c < count; ++c)
        if (now[c] != before[c]) return c;
    return count;
}

}  // namespace scaling
