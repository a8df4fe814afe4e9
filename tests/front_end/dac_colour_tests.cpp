/*
 * Pins the widening of DAC levels at both ends; a plain times four would stop at 252.
 */
#include <gtest/gtest.h>

#include "emulated_pc/dac_colour.h"

TEST(Colours, SixBitLevelsSpanTheFullEightBitRange) {
    EXPECT_EQ(pc::dac_level_to_8bit(0), 0);
    EXPECT_EQ(pc::dac_level_to_8bit(63), 255);
    EXPECT_EQ(pc::dac_level_to_8bit(32), 130);
    EXPECT_EQ(pc::dac_level_to_8bit(1), 4);
}
