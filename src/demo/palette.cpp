/*
 * Programs DAC entries 0 to 46 in ascending order, table colours first and black after, then
 * overwrites entry 0 with black.
 */
#include "palette.h"

#include "platform/platform.h"

void load_palette() {
    for (int i = 0; i <= LAST_PROGRAMMED_ENTRY; ++i) {
        const auto index = static_cast<uint8_t>(i);
        if (i < PALETTE_ENTRIES) {
            set_dac_color(index, PALETTE_TABLE[i][0], PALETTE_TABLE[i][1], PALETTE_TABLE[i][2]);
        } else {
            set_dac_color(index, 0, 0, 0);
        }
    }
    set_dac_color(0, 0, 0, 0);
}
