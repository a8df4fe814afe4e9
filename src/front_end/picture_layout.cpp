/*
 * Works out picture sizes in integers: a whole-number zoom for a new window, then the largest
 * centred fit for whatever size it has.
 */
#include "picture_layout.h"

namespace desktop {

namespace {

constexpr int LARGEST_FIRST_ZOOM = 3;  // 960 x 720 at 4:3

}  // namespace

Size first_window_size(bool square_pixels, Size usable, Size frame) {
    const int base_width = vga::SCREEN_WIDTH;
    const int base_height =
        square_pixels ? vga::SCREEN_HEIGHT
                      : vga::SCREEN_WIDTH * vga::PICTURE_ASPECT_HEIGHT / vga::PICTURE_ASPECT_WIDTH;
    // With 1366 x 768 usable and a frame 60 high, 4:3 needs 720 + 60 = 780 rows at zoom 3, so zoom
    // 2 gives 640 x 480.
    int zoom = LARGEST_FIRST_ZOOM;
    while (zoom > 1 && (base_width * zoom + frame.width > usable.width ||
                        base_height * zoom + frame.height > usable.height))
        --zoom;
    return {base_width * zoom, base_height * zoom};
}

Rect fit_picture(int width, int height, bool square_pixels) {
    const long ratio_w = square_pixels ? vga::SCREEN_WIDTH : vga::PICTURE_ASPECT_WIDTH;
    const long ratio_h = square_pixels ? vga::SCREEN_HEIGHT : vga::PICTURE_ASPECT_HEIGHT;
    Rect r;
    // Cross-multiplying compares the shapes without fractions: 1920 x 1080 at 4:3 gives 5760 >
    // 4320, so height limits and the picture is 1440 x 1080 at x = 240.
    if (width * ratio_h <= height * ratio_w) {
        r.width = width;
        r.height = static_cast<int>(width * ratio_h / ratio_w);
    } else {
        r.height = height;
        r.width = static_cast<int>(height * ratio_w / ratio_h);
    }
    r.x = (width - r.width) / 2;
    r.y = (height - r.height) / 2;
    return r;
}

}  // namespace desktop
