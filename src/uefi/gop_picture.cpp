/*
 * Scales the PC's frame to the screen by nearest pixel and sends the firmware only the band of
 * rows that changed. start() has to succeed before show(), since it fixes the rectangle and
 * allocates the pixels that show() draws into. show() compares the frame and the DAC with its
 * copies of the last ones drawn, redraws the output rows between the first and last difference,
 * and passes them on in one Blt.
 */
#include "uefi/gop_picture.h"

#include "emulated_pc/dac_colour.h"

namespace uefi {

namespace {

bool same_row(const uint8_t* a, const uint8_t* b) {
    for (int x = 0; x < vga::SCREEN_WIDTH; ++x)
        if (a[x] != b[x]) return false;
    return true;
}

}  // namespace

bool GopPicture::start(efi::GraphicsOutput& gop, efi::BootServices& boot) {
    gop_ = &gop;
    const uint32_t screen_width = gop.mode->info->horizontal_resolution;
    const uint32_t screen_height = gop.mode->info->vertical_resolution;
    // The largest 4:3 rectangle that fits, centred.
    if (uint64_t{screen_width} * vga::PICTURE_ASPECT_HEIGHT >=
        uint64_t{screen_height} * vga::PICTURE_ASPECT_WIDTH) {
        // The products are compared in 64 bits to avoid a division. On 1920 by 1080, 1920 * 3 is
        // at least 1080 * 4, so the height limits: 1440 by 1080, with left_ 240 and top_ 0.
        height_ = screen_height;
        width_ = screen_height * vga::PICTURE_ASPECT_WIDTH / vga::PICTURE_ASPECT_HEIGHT;
    } else {
        width_ = screen_width;
        height_ = screen_width * vga::PICTURE_ASPECT_HEIGHT / vga::PICTURE_ASPECT_WIDTH;
    }
    left_ = (screen_width - width_) / 2;
    top_ = (screen_height - height_) / 2;
    void* memory = nullptr;
    if (efi::failed(boot.allocate_pool(
            efi::LOADER_DATA, uint64_t{width_} * height_ * sizeof(efi::BltPixel), &memory)))
        return false;
    pixels_ = static_cast<efi::BltPixel*>(memory);
    efi::BltPixel black{};
    // The fill covers the whole screen, not just the rectangle, as show() never draws the borders.
    gop.blt(&gop, &black, efi::BLT_VIDEO_FILL, 0, 0, 0, 0, screen_width, screen_height, 0);
    return true;
}

void GopPicture::show(const emulated_pc::Pc& pc) {
    // A changed DAC can recolour any pixel, so it marks every row. The first call does too, which
    // keeps last_frame_ from being read before it is filled.
    const bool dac_changed = !shown_ || !(pc.dac == last_dac_);
    int first = vga::SCREEN_HEIGHT, last = -1;
    for (int row = 0; row < vga::SCREEN_HEIGHT; ++row) {
        const uint8_t* now = pc.video_memory + row * vga::SCREEN_WIDTH;
        const uint8_t* before = last_frame_ + row * vga::SCREEN_WIDTH;
        if (dac_changed || !same_row(now, before)) {
            if (first > row) first = row;
            last = row;
        }
    }
    // No row differed, so last kept its -1 and there is nothing to draw.
    if (last < 0) return;
    __builtin_memcpy(last_frame_, pc.video_memory, sizeof last_frame_);
    last_dac_ = pc.dac;
    shown_ = true;

    efi::BltPixel colours[vga::DAC_ENTRIES];
    for (unsigned i = 0; i < vga::DAC_ENTRIES; ++i) {
        const emulated_pc::DacColor& c = pc.dac[i];
        colours[i] = {pc::dac_level_to_8bit(c.blue), pc::dac_level_to_8bit(c.green),
                      pc::dac_level_to_8bit(c.red), 0};
    }
    // The output rows that show source rows first..last.
    const uint32_t from = (uint32_t(first) * height_ + vga::SCREEN_HEIGHT - 1) / vga::SCREEN_HEIGHT;
    // Both ends round up to match the rounding down in the loop. With 200 source rows on 1080,
    // source row 1 gives from 6 and to 11: output row 5 still samples row 0, and row 11 samples
    // row 2.
    const uint32_t to =
        (uint32_t(last + 1) * height_ + vga::SCREEN_HEIGHT - 1) / vga::SCREEN_HEIGHT;
    for (uint32_t y = from; y < to; ++y) {
        // Evaluated left to right: the division has to yield a whole source row before the
        // multiplication by the width.
        const uint8_t* source =
            pc.video_memory + y * vga::SCREEN_HEIGHT / height_ * vga::SCREEN_WIDTH;
        efi::BltPixel* out = pixels_ + uint64_t{y} * width_;
        for (uint32_t x = 0; x < width_; ++x)
            out[x] = colours[source[x * vga::SCREEN_WIDTH / width_]];
    }
    gop_->blt(gop_, pixels_, efi::BLT_BUFFER_TO_VIDEO, 0, from, left_, top_ + from, width_,
              to - from, uint64_t{width_} * sizeof(efi::BltPixel));
}

}  // namespace uefi
