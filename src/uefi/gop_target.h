// The firmware's graphics output as a display of the presenter
// (front_end/presenter.h): its current mode's size, pixels of the
// firmware's pool, shown through Blt only (some firmware has no linear
// frame buffer to draw into), a call per merged rectangle.
#pragma once

#include <stdint.h>

#include "front_end/presenter.h"
#include "uefi/efi.h"

namespace uefi {

// The firmware's pool as the presenter's memory.
class PoolMemory final : public front_end::Memory {
  public:
    explicit PoolMemory(efi::BootServices& boot) : boot_(boot) {}
    void* allocate(size_t bytes) override;
    void release(void* block) override;

  private:
    efi::BootServices& boot_;
};

class GopTarget final : public front_end::PixelTarget {
  public:
    // The mode's pixels come from `memory` at the first canvas(); the
    // firmware keeps its mode while the application runs.
    GopTarget(efi::GraphicsOutput& gop, front_end::Memory& memory) : gop_(gop), memory_(memory) {}
    ~GopTarget() override { memory_.release(pixels_); }
    GopTarget(const GopTarget&) = delete;
    GopTarget& operator=(const GopTarget&) = delete;

    scaling::Size size() override;
    bool canvas(scaling::Size size, front_end::Canvas& canvas, bool& kept) override;
    bool takes_merged() const override { return true; }
    void show(scaling::Rects drawn, scaling::Rects merged) override;
    const char* failure() const override { return out_of_memory_ ? "no memory" : nullptr; }

  private:
    efi::GraphicsOutput& gop_;
    front_end::Memory& memory_;
    uint32_t* pixels_ = nullptr;
    scaling::Size size_;
    bool out_of_memory_ = false;
};

}  // namespace uefi
