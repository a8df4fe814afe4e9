// The benchmark build's key test: instead of the keyboard, the BIOS tick
// count ends the run after a fixed time, and the frames drawn in that time
// go to FPS.TXT as frames per second. Never part of STARFLD.COM.
#include "helper.h"
#include "platform/platform.h"

namespace {

constexpr uint16_t MEASURED_TICKS = 91;  // 18.2065 ticks a second: 5 s
constexpr uint32_t TICKS_PER_1000_S = 18206;

// The timer interrupt may carry into the high byte between the two byte
// reads, so they are made with interrupts off (and back on after: nothing
// else in the run turns them off).
uint16_t ticks_now() {
    asm volatile("cli" ::: "memory");
    const auto ticks = static_cast<uint16_t>(pc::bios_data_byte(pc::BDA_TICK_COUNT) |
                                             pc::bios_data_byte(pc::BDA_TICK_COUNT + 1) << 8);
    asm volatile("sti" ::: "memory");
    return ticks;
}

uint32_t frames;
uint16_t first_tick;

}  // namespace

bool key_waiting() {
    const uint16_t now = ticks_now();
    if (frames++ == 0) first_tick = now;
    const auto elapsed = static_cast<uint16_t>(now - first_tick);
    if (elapsed < MEASURED_TICKS) return false;

    // Frames after the first, over the ticks they took, in tenths of a frame a second.
    const uint32_t tenths = (frames - 1) * TICKS_PER_1000_S / (elapsed * 100u);
    static helper::TextFile out;
    out.put("fps=");
    char digits[12];
    int n = 0;
    for (uint32_t v = tenths / 10; n == 0 || v > 0; v /= 10)
        digits[n++] = static_cast<char>('0' + v % 10);
    while (n > 0) out.put(digits[--n]);
    out.put('.');
    out.put(static_cast<char>('0' + tenths % 10));
    out.line_end();
    out.save("FPS.TXT");
    return true;
}
