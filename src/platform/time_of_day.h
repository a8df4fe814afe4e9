// The time of day as DOS reports it: what the run's random sequence is
// seeded from.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct TimeOfDay {
    uint8_t hours;       // 0..23
    uint8_t minutes;     // 0..59
    uint8_t seconds;     // 0..59
    uint8_t hundredths;  // 0..99
};

// Reads "HH:MM:SS.hh" (the hours may have one digit), the form in which the
// tools and the page take a fixed time of day, from the first `length`
// characters of `text`. False, leaving `time` alone, for anything else or a
// time no clock shows. Freestanding, for every target that takes one.
bool parse_time_of_day(const char* text, size_t length, TimeOfDay& time);

// "HH:MM:SS.hh" and a NUL: what parse_time_of_day reads back.
constexpr size_t TIME_OF_DAY_TEXT_BYTES = 12;
void format_time_of_day(const TimeOfDay& time, char (&text)[TIME_OF_DAY_TEXT_BYTES]);
