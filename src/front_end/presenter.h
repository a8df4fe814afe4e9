// The one way from an indexed picture to a display's pixels, for every
// front end that draws into 32-bit pixels of its own (the SDL window's
// surface, the X server's picture, Wayland's buffers, a Win32 DIB): the
// sharp scaler draws at the display's size, only around what changed since
// the last frame shown, and the display is handed the rectangles drawn,
// merged where it takes a request per rectangle. A display is a
// PixelTarget of a few lines; what was shown, the scaling and the merge are
// the presenter's alone. Freestanding, as the scaler is: its memory comes
// from a Memory of the caller's, so that the firmware's screen draws the
// same pixels as the desktop's.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "front_end/scaling/geometry.h"
#include "front_end/scaling/merge.h"
#include "front_end/scaling/sharp_scaler.h"

namespace front_end {

// An indexed picture as a screen hands it over: `size` palette indices,
// row after row, and their `colours` colours (at most 256) as 0xAARRGGBB.
struct IndexedPicture {
    const uint8_t* indices = nullptr;
    const uint32_t* palette = nullptr;
    scaling::Size size;
    int colours = 256;
};

// Pixels to draw into: `pitch` pixels a row.
struct Canvas {
    uint32_t* pixels = nullptr;
    int pitch = 0;
};

// A display of 32-bit pixels (0x00RRGGBB, the top byte ignored), as the
// presenter draws into it.
class PixelTarget {
  public:
    virtual ~PixelTarget() = default;
    // The size to show the picture at now, in pixels; nothing is shown
    // while either is 0 (a minimised window).
    virtual scaling::Size size() = 0;
    // Pixels of `size` to draw into, which the display may read until the
    // next call; false when there are none now (then see failure()). `kept`
    // is set false where they do not hold what the last show() showed (new
    // pixels, a new size): all of them are drawn.
    virtual bool canvas(scaling::Size size, Canvas& canvas, bool& kept) = 0;
    // Whether the display takes one request per rectangle, so that show()
    // is also handed the rectangles merged.
    virtual bool takes_merged() const { return false; }
    // Shows the rectangles of the canvas drawn since the last show()
    // (`drawn`, which may overlap), and the same merged where
    // takes_merged() (`merged`: fewer, larger, the pixels between them
    // unchanged; else empty). Never with nothing drawn.
    virtual void show(scaling::Rects drawn, scaling::Rects merged) = 0;
    // Why the display can show nothing more (its server keeps no pixels
    // for it, its connection failed); null while it can.
    virtual const char* failure() const { return nullptr; }
};

// Where a presenter's working memory comes from: the C++ library's heap on
// a desktop (heap_memory()), the firmware's pool under UEFI.
class Memory {
  public:
    // `bytes` of memory aligned for any type, or null when there are none.
    virtual void* allocate(size_t bytes) = 0;
    // Frees `block`, one that allocate() returned, or null.
    virtual void release(void* block) = 0;

  protected:
    ~Memory() = default;
};

// The C++ library's heap, which throws std::bad_alloc when it has no more,
// as a container would. Hosted builds only.
Memory& heap_memory();

class Presenter {
  public:
    // Pictures shown at 4:3, or with `square_pixels` at their own shape,
    // drawn with memory from `memory`, which outlives the presenter.
    explicit Presenter(bool square_pixels, Memory& memory = heap_memory())
        : square_pixels_(square_pixels), memory_(memory) {}
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Draws `picture` at `target`'s size and has it show what changed: all
    // of it after redraw_all(), at a new size, a new canvas, a new
    // picture's size or palette. The target is the one whose pixels this
    // presenter drew last, or redraw_all() came between. False when the
    // target failed (see PixelTarget::failure()) or the memory for a new
    // size ran out (out_of_memory(); nothing is drawn until a size that
    // fits).
    bool present(PixelTarget& target, const IndexedPicture& picture);

    // What the target shows no longer counts (cleared, lost, or frames left
    // unshown while unseen): the next present() draws all of it.
    void redraw_all() { redraw_all_ = true; }

    // Whether the last present() found no memory for its sizes.
    bool out_of_memory() const { return out_of_memory_; }

  private:
    // An array from the Memory, of at least `count` items once reserved.
    template <typename T>
    struct Block {
        T* data = nullptr;
        size_t count = 0;
    };
    template <typename T>
    bool reserve(Block<T>& block, size_t count);
    template <typename T>
    void release(Block<T>& block);
    bool plan(scaling::Size source, scaling::Size output);

    bool square_pixels_;
    Memory& memory_;
    bool redraw_all_ = true;
    bool out_of_memory_ = false;
    scaling::SharpScaler scaler_;
    scaling::Size source_, output_;
    int colours_ = 0;
    // The picture and palette last drawn.
    Block<uint8_t> shown_;
    uint32_t shown_palette_[256] = {};
    // The scaler's memory.
    Block<scaling::Tap> column_taps_, row_taps_;
    Block<scaling::Span> column_spans_, row_spans_;
    Block<scaling::Run> column_runs_;
    Block<int> column_run_at_;
    Block<uint32_t> run_colours_;
    // What a present() drew (as many as a picture of the source's size can
    // give), and the same merged.
    Block<scaling::Rect> drawn_, merged_;
    Block<scaling::MergeBox> boxes_;
    int drawn_count_ = 0;
};

}  // namespace front_end
