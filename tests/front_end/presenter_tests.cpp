/*
 * Drives a presenter against a display and a memory that the tests control. present() asks the
 * target for its size and a canvas, draws into the canvas's pixels and hands show() the rectangles
 * drawn, with merged ones for a target that takes them; the target records both lists for the
 * checks. The presenter keeps state between calls, so what one present() draws depends on the
 * frames and refusals before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "front_end/presenter.h"

using scaling::Rect;
using scaling::Size;

namespace {

// A display of the test's own: pixels it can lose, a size it can change,
// and what it was handed.
class TestTarget final : public front_end::PixelTarget {
  public:
    Size now{640, 480};
    bool merges = false;
    bool lose_pixels = false;  // the next canvas is new pixels
    bool no_pixels = false;    // there are none now
    const char* broken = nullptr;

    int canvases = 0, shows = 0;
    std::vector<Rect> drawn, merged;
    std::vector<uint32_t> pixels;

    Size size() override { return now; }
    // The pixels are replaced on request or when the size differs, and only then is `kept`
    // cleared; otherwise it stays as the presenter set it. A refusal leaves both outputs
    // untouched, and failure() tells a passing one (null) from a lasting one.
    bool canvas(Size size, front_end::Canvas& canvas, bool& kept) override {
        ++canvases;
        if (no_pixels || broken != nullptr) return false;
        if (lose_pixels || pixels.size() != static_cast<size_t>(size.width * size.height)) {
            pixels.assign(static_cast<size_t>(size.width * size.height), 0x12345678);
            kept = false;
            lose_pixels = false;
        }
        canvas = {pixels.data(), size.width};
        return true;
    }
    bool takes_merged() const override { return merges; }
    void show(scaling::Rects d, scaling::Rects m) override {
        ++shows;
        drawn.assign(d.begin(), d.end());
        merged.assign(m.begin(), m.end());
    }
    const char* failure() const override { return broken; }
};

std::vector<uint32_t> grey_palette() {
    std::vector<uint32_t> p(256);
    for (uint32_t i = 0; i < 256; ++i) p[i] = 0xFF000000u | i << 16 | i << 8 | i;
    return p;
}

// True only when a single rectangle holds all of r; two that cover it between them do not count.
// Shared edges are allowed.
bool covers(const std::vector<Rect>& outer, const Rect& r) {
    return std::any_of(outer.begin(), outer.end(), [&r](const Rect& m) {
        return m.x <= r.x && m.y <= r.y && r.x + r.width <= m.x + m.width &&
               r.y + r.height <= m.y + m.height;
    });
}

}  // namespace

// What the presenter hands its target, step after step: all of it whenever
// what the target shows cannot count, only what changed otherwise, nothing
// where nothing did or nothing can be shown.
TEST(Presenter, DrawsAllOfItWhereverWhatWasShownNoLongerCounts) {
    enum Shown { nothing, all, part };
    struct Step {
        const char* what;
        // Each step edits the target, the picture or the source size in place, and the edits last
        // into the steps after it, so their order matters.
        std::function<void(TestTarget&, front_end::Presenter&, std::vector<uint8_t>&, Size&)> make;
        Shown expected;
        bool ok = true;
    };
    const auto none = [](TestTarget&, front_end::Presenter&, std::vector<uint8_t>&, Size&) {};
    const Step steps[] = {
        {"the first frame", none, all},
        {"the same frame", none, nothing},
        {"a star moved",
         [](TestTarget&, front_end::Presenter&, std::vector<uint8_t>& p, Size&) { p[5000] ^= 1; },
         part},
        {"redraw_all()",
         [](TestTarget&, front_end::Presenter& presenter, std::vector<uint8_t>&, Size&) {
             presenter.redraw_all();
         },
         all},
        {"new pixels of the same size",
         [](TestTarget& t, front_end::Presenter&, std::vector<uint8_t>&, Size&) {
             // The picture has not changed, so the new pixels come to light only if the canvas is
             // asked for even then.
             t.lose_pixels = true;
         },
         all},
        {"a new size",
         [](TestTarget& t, front_end::Presenter&, std::vector<uint8_t>&, Size&) {
             t.now = {1001, 753};
         },
         all},
        {"minimised",
         [](TestTarget& t, front_end::Presenter&, std::vector<uint8_t>& p, Size&) {
             t.now = {0, 0};
             p[7000] ^= 1;
         },
         nothing},
        {"back, the change missed",
         [](TestTarget& t, front_end::Presenter&, std::vector<uint8_t>&, Size&) {
             // Expecting a part here means canvas() was not called at 0 x 0: that would have
             // emptied the pixels, and this size would then get new ones with `kept` cleared,
             // forcing a full drawing.
             t.now = {1001, 753};
         },
         part},
        {"no pixels for now",
         [](TestTarget& t, front_end::Presenter&, std::vector<uint8_t>&, Size&) {
             t.no_pixels = true;
         },
         nothing},
        {"pixels again",
         [](TestTarget& t, front_end::Presenter&, std::vector<uint8_t>&, Size&) {
             // The target's pixels are the same ones and `kept` is not cleared, so the refusal
             // alone must make the presenter draw everything.
             t.no_pixels = false;
         },
         all},
        {"a picture of another size (the text screen)",
         [](TestTarget&, front_end::Presenter&, std::vector<uint8_t>& p, Size& s) {
             s = {640, 400};
             p.assign(640 * 400, 3);
         },
         all},
        {"broken",
         [](TestTarget& t, front_end::Presenter&, std::vector<uint8_t>&, Size&) {
             // Comes last, since nothing clears it. Unlike a minimised window or a passing lack of
             // pixels, a failure makes present() return false.
             t.broken = "gone";
         },
         nothing, false},
    };
    for (bool merges : {false, true}) {
        SCOPED_TRACE(merges ? "a target that takes merged rectangles" : "one that does not");
        TestTarget target;
        target.merges = merges;
        front_end::Presenter presenter(false);
        const std::vector<uint32_t> palette = grey_palette();
        Size source{320, 200};
        std::vector<uint8_t> picture(320 * 200, 9);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.make(target, presenter, picture, source);
            const int shows = target.shows;
            target.drawn.clear();
            target.merged.clear();
            EXPECT_EQ(presenter.present(target, {picture.data(), palette.data(), source}), step.ok);
            const Rect whole{0, 0, target.now.width, target.now.height};
            switch (step.expected) {
                case nothing:
                    EXPECT_EQ(target.shows, shows);
                    // Goes on to the next step, past the checks below that expect a show.
                    continue;
                case all:
                    ASSERT_EQ(target.drawn, std::vector<Rect>{whole});
                    break;
                case part:
                    ASSERT_FALSE(target.drawn.empty());
                    EXPECT_NE(target.drawn, std::vector<Rect>{whole});
                    break;
            }
            EXPECT_EQ(target.shows, shows + 1);
            if (!merges) {
                EXPECT_TRUE(target.merged.empty());
                continue;
            }
            ASSERT_FALSE(target.merged.empty());
            EXPECT_LE(target.merged.size(), target.drawn.size());
            for (const Rect& r : target.drawn) EXPECT_TRUE(covers(target.merged, r));
        }
    }
}

namespace {

// Memory that refuses blocks while `refuse` is set, and counts the blocks
// it has out.
class RefusingMemory final : public front_end::Memory {
  public:
    bool refuse = false;
    int out = 0;

    void* allocate(size_t bytes) override {
        if (refuse) return nullptr;
        ++out;
        return ::operator new(bytes);
    }
    void release(void* block) override {
        // A null block was never counted by allocate(), so releasing one must not lower the count.
        if (block == nullptr) return;
        --out;
        ::operator delete(block);
    }
};

}  // namespace

// With no memory for a size nothing is shown and the caller hears of it;
// with memory again all of it is drawn; every block goes back at the end.
TEST(Presenter, WithoutMemoryShowsNothingUntilThereIsSome) {
    // Declared outside the block so that it outlives the presenter, whose destructor gives its
    // blocks back before the count is checked at the end.
    RefusingMemory memory;
    {
        TestTarget target;
        front_end::Presenter presenter(false, memory);
        const std::vector<uint32_t> palette = grey_palette();
        const std::vector<uint8_t> picture(320 * 200, 9);
        memory.refuse = true;
        EXPECT_FALSE(presenter.present(target, {picture.data(), palette.data(), {320, 200}}));
        EXPECT_TRUE(presenter.out_of_memory());
        EXPECT_EQ(target.shows, 0);
        memory.refuse = false;
        EXPECT_TRUE(presenter.present(target, {picture.data(), palette.data(), {320, 200}}));
        EXPECT_FALSE(presenter.out_of_memory());
        EXPECT_EQ(target.drawn, (std::vector<Rect>{{0, 0, 640, 480}}));
        // Shows that blocks do come from this memory; without it the zero at the end would prove
        // nothing.
        EXPECT_GT(memory.out, 0);
    }
    EXPECT_EQ(memory.out, 0);
}

// The most rectangles a frame can give: a change in every third pixel of
// every row, each its own run, at the graphics' and the text screen's sizes
// (under the sanitizers, any past the presenter's room is caught).
TEST(Presenter, TakesTheMostChangesAFrameCanHave) {
    for (const Size source : {Size{320, 200}, Size{640, 400}, Size{7, 3}}) {
        SCOPED_TRACE(testing::Message() << source.width << " x " << source.height);
        for (bool merges : {false, true}) {
            TestTarget target;
            target.merges = merges;
            // Three output pixels to each source pixel both ways, so no output pixel blends two
            // source pixels and the runs stay apart.
            target.now = {source.width * 3, source.height * 3};
            front_end::Presenter presenter(true);
            const std::vector<uint32_t> palette = grey_palette();
            std::vector<uint8_t> picture(static_cast<size_t>(source.width * source.height), 0);
            // Gives the second frame something to differ from; a first one is drawn as a single
            // whole rectangle.
            ASSERT_TRUE(presenter.present(target, {picture.data(), palette.data(), source}));
            for (size_t i = 0; i < picture.size(); ++i)
                if (i % static_cast<size_t>(source.width) % 3 == 0) picture[i] = 1;
            ASSERT_TRUE(presenter.present(target, {picture.data(), palette.data(), source}));
            // Columns 0, 3, 6 and so on, rounded up: 7 x 3 gives (7 + 2) / 3 = 3 runs a row, 9 in
            // all; 320 x 200 gives 107 a row, 21400 in all.
            const size_t runs = static_cast<size_t>((source.width + 2) / 3 * source.height);
            EXPECT_EQ(target.drawn.size(), runs);
        }
    }
}
