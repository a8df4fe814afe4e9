// The clock service from the BIOS's tick count, on its own so that the test
// image can fix the time of day in its place.
#include "platform/pc/pc_services.h"
#include "platform/platform.h"

namespace {

// The timer ticks at 1,193,180 / 65,536 Hz, so one tick is
// 65,536 * 100 / 1,193,180 = 327,680 / 59,659 hundredths of a second.
constexpr uint32_t HUNDREDTHS_PER_TICK_NUMERATOR = 327680;
constexpr uint32_t HUNDREDTHS_PER_TICK_DENOMINATOR = 59659;

// ticks * 327,680 / 59,659, rounded down: the product needs 64 bits, which a
// 386 multiplies into EDX:EAX and divides in one go (the quotient, under
// 8,640,000 for a day's ticks, fits 32 bits).
uint32_t hundredths_since_midnight(uint32_t ticks) {
    uint32_t remainder;
    asm("mull %[numerator]\n\tdivl %[denominator]"
        : "+a"(ticks), "=&d"(remainder)
        : [numerator] "r"(HUNDREDTHS_PER_TICK_NUMERATOR), [denominator] "r"(
                                                              HUNDREDTHS_PER_TICK_DENOMINATOR)
        : "cc");
    return ticks;
}

}  // namespace

// The time of day as DOS gives it from the same tick count: the hundredths
// since midnight, exactly as above, split into hours, minutes, seconds and
// hundredths.
TimeOfDay read_time_of_day() {
    uint32_t time = hundredths_since_midnight(pc::bios_ticks_since_midnight());
    const auto hundredths = static_cast<uint8_t>(time % 100);
    time /= 100;
    const auto seconds = static_cast<uint8_t>(time % 60);
    time /= 60;
    const auto minutes = static_cast<uint8_t>(time % 60);
    time /= 60;
    return {static_cast<uint8_t>(time % 24), minutes, seconds, hundredths};
}
