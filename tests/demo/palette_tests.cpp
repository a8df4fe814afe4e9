/*
 * Checks the palette table, the way load_palette() sends it to the DAC, and the default colours
 * that a mode switch sets up. The loading test relies on the machine's log of DAC writes: the
 * final DAC state alone could not show that entry 0 is first written from the table and then
 * overwritten with black.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "demo/palette.h"
#include "helpers/machine_fixture.h"

TEST(PaletteTable, RampRunsFromLightToDarkThenWhite) {
    // Above the highest possible sum, 3 * 63 = 189, so entry 1 passes and each later entry must be
    // darker than the one before.
    int previous = 3 * 64;
    for (int i = 1; i <= 14; ++i) {
        const int brightness = PALETTE_TABLE[i][0] + PALETTE_TABLE[i][1] + PALETTE_TABLE[i][2];
        EXPECT_LT(brightness, previous) << "entry " << i;
        EXPECT_GE(PALETTE_TABLE[i][2], PALETTE_TABLE[i][0]) << "blue-grey: entry " << i;
        previous = brightness;
    }
    EXPECT_EQ(PALETTE_TABLE[1][2], 60);
    EXPECT_EQ(PALETTE_TABLE[14][0], 12);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(PALETTE_TABLE[15][c], 63);
}

TEST_F(MachineTest, LoadProgramsEntries0To46ThenBlacksEntry0) {
    // A pattern in video memory makes a stray write by load_palette() visible at the end.
    for (unsigned i = 0; i < pc::VIDEO_MEMORY_BYTES; ++i)
        pc::machine().video_memory[i] = static_cast<uint8_t>(i * 7);
    const pc::DacPalette before = m.dac;
    // Must be on before the load, because writes are recorded only while it is set.
    m.log_dac_writes = true;
    load_palette();

    const pc::DacColor black{0, 0, 0};
    // Entries 0 to 46 make 47 writes; the second write to entry 0 is the 48th.
    ASSERT_EQ(m.dac_writes.size(), 48u);
    for (int i = 0; i <= 46; ++i) {
        const pc::DacWrite& w = m.dac_writes[i];
        EXPECT_EQ(w.index, i) << "call " << i;
        const pc::DacColor expected =
            i < 16 ? pc::DacColor{PALETTE_TABLE[i][0], PALETTE_TABLE[i][1], PALETTE_TABLE[i][2]}
                   : black;
        EXPECT_EQ(w.color, expected) << "call " << i;
    }
    EXPECT_EQ(m.dac_writes[0].color, (pc::DacColor{60, 60, 60}));
    EXPECT_EQ(m.dac_writes[47], (pc::DacWrite{0, black}));

    EXPECT_EQ(m.dac[0], black);
    EXPECT_EQ(m.dac[7], (pc::DacColor{40, 44, 56}));
    EXPECT_EQ(m.dac[14], (pc::DacColor{12, 16, 28}));
    EXPECT_EQ(m.dac[15], (pc::DacColor{63, 63, 63}));
    for (int i = 16; i <= 46; ++i) EXPECT_EQ(m.dac[i], black) << "entry " << i;
    for (int i = 47; i < 256; ++i) EXPECT_EQ(m.dac[i], before[i]) << "entry " << i;
    for (unsigned i = 0; i < pc::VIDEO_MEMORY_BYTES; ++i)
        ASSERT_EQ(pc::machine().video_memory[i], static_cast<uint8_t>(i * 7)) << "offset " << i;
}

TEST(DefaultPalette, ModeSwitchPaletteLandmarks) {
    const pc::DacPalette p = pc::default_vga_palette();
    struct Case {
        int index;
        pc::DacColor color;
    };
    const Case cases[] = {
        {0, {0, 0, 0}},     {1, {0, 0, 42}},    {6, {42, 21, 0}},    {7, {42, 42, 42}},
        {8, {21, 21, 21}},  {15, {63, 63, 63}}, {16, {0, 0, 0}},     {31, {63, 63, 63}},
        {32, {0, 0, 63}},   {40, {63, 0, 0}},   {48, {0, 63, 0}},    {55, {0, 16, 63}},
        {56, {31, 31, 63}}, {104, {0, 0, 28}},  {247, {11, 12, 16}}, {248, {0, 0, 0}},
        {255, {0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(p[c.index], c.color) << "entry " << c.index;
}
