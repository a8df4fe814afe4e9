// The bookkeeping of a window's buffers, apart from any window system: which
// parts of each buffer lag behind the picture, and what the compositor must
// redraw at the next commit. A buffer that the compositor held while the
// picture changed misses those changes, however many frames ago they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "front_end/picture_layout.h"

namespace desktop {

class BufferCopies {
  public:
    // Pictures of width x height from now on: every buffer is forgotten.
    void reset(int width, int height);

    // A new buffer of the picture's size (width pixels a row), all of it
    // still to be drawn; its index for bring_up_to_date().
    size_t add_buffer(uint32_t* pixels);

    // The picture changed in `rects`: every buffer misses them, and they are
    // damage for the next commit.
    void picture_changed(scaling::Rects rects);
    void picture_changed(const std::vector<Rect>& rects) {
        picture_changed(scaling::Rects{rects.data(), static_cast<int>(rects.size())});
    }

    // Copies into buffer `index` what it misses of `picture` (`pitch`
    // pixels a row).
    void bring_up_to_date(size_t index, const uint32_t* picture, int pitch);

    // What the compositor must redraw at the next commit: all of it, or the
    // rectangles of damage(); damage_sent() starts over.
    bool damage_all() const { return damage_all_; }
    const std::vector<Rect>& damage() const { return damage_; }
    void damage_sent();

  private:
    struct Lag {
        std::vector<Rect> rects;
        bool all = true;
        void add(scaling::Rects more);
    };
    struct Buffer {
        uint32_t* pixels;
        Lag lag;
    };
    int width_ = 0, height_ = 0;
    std::vector<Buffer> buffers_;
    std::vector<Rect> damage_;
    bool damage_all_ = true;
};

}  // namespace desktop
