#include "logo.h"

#include "platform/platform.h"
#include "star_field.h"

void draw_logo() {
    // Row by row rather than column by column: no pixel is read, so the
    // order cannot change the result, and whole rows copy in one go.
    for (int r = 0; r < LOGO_HEIGHT; ++r) {
        const auto offset = static_cast<uint16_t>((LOGO_TOP + r) * vga::SCREEN_WIDTH + LOGO_LEFT);
        copy_to_window(offset, &LOGO_IMAGE.pixels[r * LOGO_WIDTH], LOGO_WIDTH);
    }
}
