/*
 * Checks that a time of day is read strictly from text, with out-of-range or misshapen text
 * refused, and that it is written back in one fixed form.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/time_of_day.h"

namespace {

TEST(TimeOfDay, ReadsWhatItWritesAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool valid;
        const char* written;  // how it reads back, where valid
    };
    const Case cases[] = {
        {"12:34:56.78", true, "12:34:56.78"},
        {"7:08:09.10", true, "07:08:09.10"},
        {"00:00:00.00", true, "00:00:00.00"},
        {"23:59:59.99", true, "23:59:59.99"},
        {"24:00:00.00", false, ""},
        {"12:60:00.00", false, ""},
        {"12:00:60.00", false, ""},
        {"12:00:00", false, ""},
        {"12:00:00.0", false, ""},
        {"abc", false, ""},
        {"", false, ""},
        {"12:00:00.000", false, ""},
        {"123:00:00.00", false, ""},
        {"12.00:00:00", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A preset that no refused text spells: had the parser stored the hour before it met the
        // bad minutes of 12:60:00.00, hours would be 12 instead of 1.
        TimeOfDay time{1, 2, 3, 4};
        EXPECT_EQ(parse_time_of_day(c.text, std::strlen(c.text), time), c.valid);
        if (!c.valid) {
            EXPECT_EQ(time.hours, 1) << "left alone";
            continue;
        }
        char text[TIME_OF_DAY_TEXT_BYTES];
        format_time_of_day(time, text);
        EXPECT_STREQ(text, c.written);
    }
}

}  // namespace
