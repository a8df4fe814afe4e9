// The time of day as DOS reports it: what the run's random sequence is
// seeded from.
#pragma once

#include <stdint.h>

struct TimeOfDay {
    uint8_t hours;       // 0..23
    uint8_t minutes;     // 0..59
    uint8_t seconds;     // 0..59
    uint8_t hundredths;  // 0..99
};
