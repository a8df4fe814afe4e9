// The emulated PC's frame on the firmware's graphics output: drawn at the
// largest 4:3 rectangle of the current mode, centred on black, through Blt
// only (some firmware has no linear frame buffer to draw into), and only
// the rows that changed.
#pragma once

#include <stdint.h>

#include "emulated_pc/emulated_pc.h"
#include "uefi/efi.h"

namespace uefi {

class GopPicture {
  public:
    // False, and nothing drawn, when the firmware gives no memory for the
    // picture.
    bool start(efi::GraphicsOutput& gop, efi::BootServices& boot);
    // Draws the frame now in `pc` where it differs from the last one drawn.
    void show(const emulated_pc::Pc& pc);

  private:
    efi::GraphicsOutput* gop_ = nullptr;
    efi::BltPixel* pixels_ = nullptr;
    uint32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool shown_ = false;
    uint8_t last_frame_[vga::SCREEN_WIDTH * vga::SCREEN_HEIGHT];
    emulated_pc::DacPalette last_dac_;
};

}  // namespace uefi
