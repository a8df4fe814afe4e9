/*
 * Lends the presenter a pixel buffer from the firmware's pool and copies the finished rectangles
 * to the screen. canvas() comes before show(), which uses the buffer and size it left. The buffer
 * lives on between frames while the size stays the same.
 */
#include "uefi/gop_target.h"

namespace uefi {

void* PoolMemory::allocate(size_t bytes) {
    void* block = nullptr;
    return efi::failed(boot_.allocate_pool(efi::LOADER_DATA, bytes, &block)) ? nullptr : block;
}

void PoolMemory::release(void* block) {
    if (block != nullptr) boot_.free_pool(block);
}

scaling::Size GopTarget::size() {
    const efi::GraphicsModeInformation& mode = *gop_.mode->info;
    return {static_cast<int>(mode.horizontal_resolution),
            static_cast<int>(mode.vertical_resolution)};
}

bool GopTarget::canvas(scaling::Size size, front_end::Canvas& canvas, bool& kept) {
    if (pixels_ == nullptr || size != size_) {
        memory_.release(pixels_);
        // Cleared before the allocation, so that after a failure no old size stands beside a null
        // buffer; the next call tries again.
        size_ = {};
        pixels_ = static_cast<uint32_t*>(memory_.allocate(
            static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * sizeof(uint32_t)));
        out_of_memory_ = pixels_ == nullptr;
        if (out_of_memory_) return false;
        size_ = size;
        // New memory holds nothing of the last picture. When the buffer is reused, kept stays as
        // the caller set it.
        kept = false;
    }
    canvas = {pixels_, size.width};
    return true;
}

// A Blt pixel is blue, green, red and a reserved byte in memory: the
// presenter's 0x00RRGGBB on a little-endian machine, as every UEFI one is.
static_assert(sizeof(efi::BltPixel) == sizeof(uint32_t));

// The buffer is laid out like the screen, so a rectangle has the same x and y in both; row_bytes
// tells Blt the buffer's full row, which is wider than most rectangles.
void GopTarget::show(scaling::Rects, scaling::Rects merged) {
    const uint64_t row_bytes = static_cast<uint64_t>(size_.width) * sizeof(uint32_t);
    for (const scaling::Rect& r : merged)
        gop_.blt(&gop_, reinterpret_cast<efi::BltPixel*>(pixels_), efi::BLT_BUFFER_TO_VIDEO,
                 static_cast<uint64_t>(r.x), static_cast<uint64_t>(r.y), static_cast<uint64_t>(r.x),
                 static_cast<uint64_t>(r.y), static_cast<uint64_t>(r.width),
                 static_cast<uint64_t>(r.height), row_bytes);
}

}  // namespace uefi
