/*
 * Keeps several pixel buffers in step with one picture by copying into each only the rectangles
 * changed since its own last update. picture_changed() adds them to each buffer's lag and to the
 * damage, which damage_sent() empties separately. reset() drops the buffers, so indices from
 * add_buffer() end there.
 */
#include "buffer_copies.h"

#include <cstddef>
#include <cstring>
#include <utility>

namespace desktop {

namespace {

// Rectangles collected beyond this many count as the whole picture: a frame
// changes a few hundred, and a buffer is released within a frame or two.
constexpr size_t MAX_RECTS = 4096;

}  // namespace

void BufferCopies::Lag::add(scaling::Rects more) {
    if (all) return;
    // Tested before inserting: with 4000 held, 96 more still fit, while 97 turn the lag into the
    // whole picture.
    if (rects.size() + more.size() > MAX_RECTS) {
        all = true;
        rects.clear();
        return;
    }
    rects.insert(rects.end(), more.begin(), more.end());
}

void BufferCopies::reset(int width, int height) {
    width_ = width;
    height_ = height;
    buffers_.clear();
    damage_.clear();
    damage_all_ = true;
}

size_t BufferCopies::add_buffer(uint32_t* pixels) {
    buffers_.push_back({pixels, {}});
    return buffers_.size() - 1;
}

void BufferCopies::picture_changed(scaling::Rects rects) {
    for (Buffer& b : buffers_) b.lag.add(rects);
    Lag damage{damage_, damage_all_};
    damage.add(rects);
    damage_ = std::move(damage.rects);
    damage_all_ = damage.all;
}

void BufferCopies::bring_up_to_date(size_t index, const uint32_t* picture, int pitch) {
    Buffer& b = buffers_[index];
    // Both strides count pixels, not bytes, and buffer rows lie width_ apart without padding.
    // Nothing is clipped here, so rectangles must lie inside the picture.
    const auto copy = [&](const Rect& r) {
        for (int y = r.y; y < r.y + r.height; ++y)
            std::memcpy(b.pixels + static_cast<std::ptrdiff_t>(y) * width_ + r.x,
                        picture + static_cast<std::ptrdiff_t>(y) * pitch + r.x,
                        static_cast<size_t>(r.width) * sizeof(uint32_t));
    };
    if (b.lag.all)
        copy({0, 0, width_, height_});
    else
        for (const Rect& r : b.lag.rects) copy(r);
    b.lag.rects.clear();
    b.lag.all = false;
}

void BufferCopies::damage_sent() {
    damage_.clear();
    damage_all_ = false;
}

}  // namespace desktop
