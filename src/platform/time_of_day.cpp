/*
 * Converts a time of day from text and back, walking four fields whose index picks the separator.
 */
#include "time_of_day.h"

bool parse_time_of_day(const char* text, size_t length, TimeOfDay& time) {
    int fields[4] = {};
    size_t at = 0;
    for (int f = 0; f < 4; ++f) {
        const size_t start = at;
        // Stops after two digits, so "123:00:00.00" fails below on its '3', where ':' is due.
        while (at < length && at - start < 2 && text[at] >= '0' && text[at] <= '9')
            fields[f] = fields[f] * 10 + (text[at++] - '0');
        const size_t digits = at - start;
        if (digits == 0 || (f > 0 && digits != 2)) return false;
        if (f < 3 && (at >= length || text[at++] != (f == 2 ? '.' : ':'))) return false;
    }
    // Hundredths need no test, as two digits cannot pass 99.
    if (at != length || fields[0] > 23 || fields[1] > 59 || fields[2] > 59) return false;
    time = {static_cast<uint8_t>(fields[0]), static_cast<uint8_t>(fields[1]),
            static_cast<uint8_t>(fields[2]), static_cast<uint8_t>(fields[3])};
    return true;
}

void format_time_of_day(const TimeOfDay& time, char (&text)[TIME_OF_DAY_TEXT_BYTES]) {
    const uint8_t fields[4] = {time.hours, time.minutes, time.seconds, time.hundredths};
    for (int f = 0; f < 4; ++f) {
        // The % 10 keeps each place one digit even above 99: 123 gives "23".
        text[3 * f] = static_cast<char>('0' + fields[f] / 10 % 10);
        text[3 * f + 1] = static_cast<char>('0' + fields[f] % 10);
        text[3 * f + 2] = f == 3 ? '\0' : f == 2 ? '.' : ':';
    }
}
