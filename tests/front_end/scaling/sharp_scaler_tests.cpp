#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "front_end/frame_tracker.h"
#include "front_end/picture_layout.h"
#include "front_end/presenter.h"
#include "front_end/rgb.h"
#include "front_end/scaling/merge.h"
#include "helpers/machine_fixture.h"

using desktop::Rect;

namespace {

std::vector<uint32_t> grey_palette() {
    std::vector<uint32_t> p(256);
    for (uint32_t i = 0; i < 256; ++i) p[i] = 0xFF000000u | i << 16 | i << 8 | i;
    return p;
}

// Indices `dark` and `bright` alternating in both directions.
std::vector<uint8_t> checkerboard(desktop::Size size = {320, 200}, uint8_t dark = 10,
                                  uint8_t bright = 200) {
    std::vector<uint8_t> w(static_cast<size_t>(size.width * size.height));
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            w[static_cast<size_t>(y * size.width + x)] = ((x + y) & 1) ? bright : dark;
    return w;
}

constexpr desktop::Size GRAPHICS{320, 200};

// The presenter as a screen drives it, over pixels of the test's own: each
// draw() presents a picture into them and gives the rectangles drawn, none
// when nothing changed.
class Scaler final : private front_end::PixelTarget {
  public:
    explicit Scaler(desktop::Size source = GRAPHICS, int colours = 256)
        : source_(source), colours_(colours) {}

    // A new output of width x height pixels; the next draw is a full one.
    void resize(int width, int height, bool square_pixels) {
        size_ = {width, height};
        presenter_ = std::make_unique<front_end::Presenter>(square_pixels);
    }

    const std::vector<Rect>& draw(const uint8_t* picture, const uint32_t* palette, uint32_t* pixels,
                                  int pitch) {
        canvas_ = {pixels, pitch};
        drawn_.clear();
        presenter_->present(*this, {picture, palette, source_, colours_});
        return drawn_;
    }

  private:
    desktop::Size size() override { return size_; }
    bool canvas(desktop::Size, front_end::Canvas& canvas, bool&) override {
        canvas = canvas_;
        return true;
    }
    void show(scaling::Rects drawn, scaling::Rects) override {
        drawn_.assign(drawn.begin(), drawn.end());
    }

    desktop::Size source_, size_;
    int colours_;
    std::unique_ptr<front_end::Presenter> presenter_;
    front_end::Canvas canvas_;
    std::vector<Rect> drawn_;
};

// The merge over a vector, in place.
void merge_for_display(std::vector<Rect>& rects, int waste_pixels, int max_rects) {
    std::vector<scaling::MergeBox> boxes(rects.size());
    rects.resize(static_cast<size_t>(scaling::merge_for_display(
        rects.data(), static_cast<int>(rects.size()), boxes.data(), waste_pixels, max_rects)));
}

}  // namespace

TEST(PictureScaler, WholeMultiplesAreNearestNeighbour) {
    const auto window = checkerboard();
    const auto palette = grey_palette();
    Scaler scaler;
    scaler.resize(640, 480, false);  // 4:3 at 640 x 480: 2 x 2.4
    std::vector<uint32_t> out(640 * 480);
    scaler.draw(window.data(), palette.data(), out.data(), 640);
    int blended_rows = 0;
    for (int y = 0; y < 480; ++y) {
        bool blended = false;
        for (int x = 0; x < 640; ++x) {
            const uint32_t v = out[y * 640 + x] & 0xFF;
            // Across, 2 x exactly: never a blend of two columns.
            if (v != 10 && v != 200) blended = true;
            if (x % 2 == 1) {
                ASSERT_EQ(out[y * 640 + x], out[y * 640 + x - 1]) << x << ", " << y;
            }
        }
        blended_rows += blended;
    }
    // Down, 2.4 x: at most one smoothed row between two source rows.
    EXPECT_LE(blended_rows, 200);
    EXPECT_GT(blended_rows, 0);

    scaler.resize(640, 400, true);  // square pixels at exactly 2 x 2
    out.assign(640 * 400, 0);
    scaler.draw(window.data(), palette.data(), out.data(), 640);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(out[y * 640 + x], palette[window[(y / 2) * 320 + x / 2]]) << x << ", " << y;
}

// The text screen's 640 x 400 through a 16-colour palette: whole multiples
// are its pixels as blocks, and a smaller output keeps every row and column
// of it, if faint, where picking the nearest pixels would drop some and
// "Coded" would read "Caded".
TEST(PictureScaler, TextScreenSizedPictures) {
    const desktop::Size text{640, 400};
    constexpr uint8_t WHITE = 15;
    std::vector<uint32_t> palette(16, 0xFF000000u);
    palette[WHITE] = 0xFFFFFFFFu;
    const auto board = checkerboard(text, 0, WHITE);
    Scaler scaler(text, 16);
    scaler.resize(1280, 800, true);
    std::vector<uint32_t> out(1280 * 800);
    scaler.draw(board.data(), palette.data(), out.data(), 1280);
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1280; ++x)
            ASSERT_EQ(out[static_cast<size_t>(y * 1280 + x)],
                      palette[board[static_cast<size_t>(y / 2 * 640 + x / 2)]])
                << x << ", " << y;

    struct Case {
        desktop::Size source;
        int width, height;
        bool square;
    };
    const Case cases[] = {
        {text, 1000, 300, false},  // a 400 x 300 picture
        {text, 480, 300, true},      {text, 960, 720, false},    {text, 700, 500, false},
        {GRAPHICS, 200, 150, false}, {GRAPHICS, 250, 180, true},
    };
    // A line at a quarter of its brightness still shows against black.
    constexpr uint32_t FAINTEST = 255 / 4;
    for (const Case& c : cases) {
        // Black, then one white line at a time: what is drawn for each
        // line is where it shows.
        std::vector<uint8_t> picture(static_cast<size_t>(c.source.width * c.source.height));
        Scaler shrinking(c.source, 16);
        shrinking.resize(c.width, c.height, c.square);
        std::vector<uint32_t> shown(static_cast<size_t>(c.width * c.height));
        shrinking.draw(picture.data(), palette.data(), shown.data(), c.width);
        for (bool rows : {true, false}) {
            const int lines = rows ? c.source.height : c.source.width;
            const int length = rows ? c.source.width : c.source.height;
            for (int line = 0; line < lines; ++line) {
                const auto at = [&](int k) -> uint8_t& {
                    const int x = rows ? k : line, y = rows ? line : k;
                    return picture[static_cast<size_t>(y * c.source.width + x)];
                };
                for (int k = 0; k < length; ++k) at(k) = WHITE;
                uint32_t brightest = 0;
                for (const Rect& r :
                     shrinking.draw(picture.data(), palette.data(), shown.data(), c.width))
                    for (int y = r.y; y < r.y + r.height; ++y)
                        for (int x = r.x; x < r.x + r.width; ++x)
                            brightest = std::max(
                                brightest, shown[static_cast<size_t>(y * c.width + x)] & 0xFF);
                ASSERT_GE(brightest, FAINTEST)
                    << c.source.width << " x " << c.source.height << " in " << c.width << " x "
                    << c.height << (rows ? ", row " : ", column ") << line;
                for (int k = 0; k < length; ++k) at(k) = 0;
                shrinking.draw(picture.data(), palette.data(), shown.data(), c.width);
            }
        }
    }
}

TEST(PictureScaler, LetterboxBarsAreBlack) {
    const auto window = std::vector<uint8_t>(320 * 200, 255);
    const auto palette = grey_palette();
    Scaler scaler;
    scaler.resize(1200, 600, false);
    std::vector<uint32_t> out(1200 * 600, 0x12345678);
    const auto& drawn = scaler.draw(window.data(), palette.data(), out.data(), 1200);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], (Rect{0, 0, 1200, 600}));
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 1200; ++x)
            ASSERT_EQ(out[y * 1200 + x], (x >= 200 && x < 1000) ? 0xFFFFFFFFu : 0xFF000000u)
                << x << ", " << y;
}

// Drawing only what changed must give, frame after frame, exactly what a
// full drawing of the same frame gives.
TEST(PictureScaler, ChangesDrawnAloneMatchAFullDrawing) {
    struct Case {
        int width, height;
        bool square;
        desktop::Size source = GRAPHICS;
        int colours = 256;
    };
    const desktop::Size text{640, 400};
    const Case cases[] = {{960, 720, false},
                          {1000, 700, false},
                          {333, 211, true},
                          {200, 150, false},
                          // Narrower or shorter than the picture: many source pixels feed no
                          // output pixel, and a changed run may start or end on one.
                          {160, 100, false},
                          {161, 101, false},
                          {173, 97, true},
                          {319, 199, false},
                          {257, 640, false},
                          {900, 131, true},
                          // The text screen: 16 colours, twice the graphics' size.
                          {960, 720, false, text, 16},
                          {400, 300, false, text, 16},
                          {1280, 800, true, text, 16},
                          {173, 97, true, text, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.source.width << " x " << c.source.height << " in "
                                          << c.width << " x " << c.height);
        auto palette = grey_palette();
        palette.resize(static_cast<size_t>(c.colours));
        const auto colour = [&c](uint32_t v) { return static_cast<uint8_t>(v % c.colours); };
        std::vector<uint8_t> window = checkerboard(c.source, colour(10), colour(200));
        Scaler incremental(c.source, c.colours);
        incremental.resize(c.width, c.height, c.square);
        std::vector<uint32_t> kept(static_cast<size_t>(c.width * c.height));
        incremental.draw(window.data(), palette.data(), kept.data(), c.width);

        uint32_t seed = 1;
        for (int frame = 0; frame < 20; ++frame) {
            // A few scattered dots and a short run, as stars change a frame.
            for (int k = 0; k < 40; ++k) {
                seed = seed * 1103515245u + 12345u;
                window[(seed >> 8) % window.size()] = colour(seed >> 24);
            }
            for (int x = 100; x < 110; ++x)
                window[static_cast<size_t>(150 * c.source.width + x)] = colour(frame);
            if (frame == 10) palette[10] = 0xFF102030;  // a palette change redraws all
            const auto& drawn =
                incremental.draw(window.data(), palette.data(), kept.data(), c.width);
            const bool all = drawn.size() == 1 && drawn[0] == (Rect{0, 0, c.width, c.height});
            EXPECT_EQ(all, frame == 10) << "frame " << frame;

            Scaler fresh(c.source, c.colours);
            fresh.resize(c.width, c.height, c.square);
            std::vector<uint32_t> full(kept.size());
            fresh.draw(window.data(), palette.data(), full.data(), c.width);
            ASSERT_EQ(kept, full) << "frame " << frame;
        }
    }
}

namespace {

// The first output pixel where two drawings differ, for a failure's message.
std::string first_difference(const std::vector<uint32_t>& kept, const std::vector<uint32_t>& full,
                             int width) {
    const auto at = std::mismatch(kept.begin(), kept.end(), full.begin()).first - kept.begin();
    return "first at (" + std::to_string(at % width) + ", " + std::to_string(at / width) + ")";
}

struct OutputSize {
    int width, height;
    bool square;
};

std::ostream& operator<<(std::ostream& out, const OutputSize& s) {
    return out << s.width << " x " << s.height << (s.square ? " square" : " 4:3");
}

}  // namespace

using DemoFramesDrawnAlone = MachineTest;

// The demo's own frames (the field streaming out, the logo), drawn frame
// after frame at several sizes, a palette change and a resize on the way:
// what only the changes leave in the window is what a full drawing of the
// same frame gives, pixel for pixel.
TEST_F(DemoFramesDrawnAlone, MatchAFullDrawingAtEverySize) {
    struct Case {
        OutputSize first, then;  // resized to `then` at RESIZE_FRAME
    };
    const Case cases[] = {
        {{1280, 960, false}, {1280, 800, true}},    // whole multiples: 4 x 4.8, then 4 x 4
        {{640, 400, true}, {1920, 1080, false}},    // 2 x 2, then the full-HD fit
        {{1001, 753, false}, {333, 211, true}},     // odd sizes, then smaller than 2 x
        {{1024, 768, false}, {3840, 2160, false}},  // 3.2 x 3.84, then 4K
        {{3840, 2160, true}, {161, 101, false}},    // 4K square, then below the source
    };
    constexpr uint32_t FRAMES = 90;
    constexpr uint32_t PALETTE_FRAME = 30;  // a colour on the screen differs for this frame only
    constexpr uint32_t RESIZE_FRAME = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << ", then " << c.then);
        m.reset();
        m.fixed_clock = TEST_CLOCK;
        Scaler scaler;
        OutputSize size = c.first;
        std::vector<uint32_t> kept;
        const auto resize = [&](const OutputSize& s) {
            size = s;
            scaler.resize(s.width, s.height, s.square);
            kept.assign(static_cast<size_t>(s.width) * static_cast<size_t>(s.height), 0x12345678);
        };
        resize(c.first);
        // Frames drawn in part: the stars moved, and only around them.
        uint32_t partial_frames = 0;
        bool failed = false;
        pc::run_demo(m, [&](pc::Machine& machine) -> bool {
            const uint32_t frame = machine.frames_drawn;
            if (frame == RESIZE_FRAME) resize(c.then);
            auto palette = pc::dac_palette_to_argb(machine.dac);
            if (frame == PALETTE_FRAME) {
                // The commonest colour but black: the logo's.
                std::array<int, 256> count{};
                for (int i = 0; i < front_end::FrameTracker::PIXELS; ++i)
                    ++count[machine.video_memory[i]];
                const auto* lit = std::max_element(count.begin() + 1, count.end());
                EXPECT_GT(*lit, 0) << "a black screen";
                palette[static_cast<size_t>(lit - count.begin())] ^= 0x00804020;
            }
            const auto& drawn =
                scaler.draw(machine.video_memory, palette.data(), kept.data(), size.width);
            if (!drawn.empty() && drawn[0] != (Rect{0, 0, size.width, size.height}))
                ++partial_frames;
            // Every frame around the events, and every tenth elsewhere: a
            // fault that leaves a stale pixel shows in the frames after it.
            const bool around_event = frame + 2 >= PALETTE_FRAME && frame <= PALETTE_FRAME + 2;
            if (frame % 10 == 0 || around_event || frame == RESIZE_FRAME + 1) {
                Scaler fresh;
                fresh.resize(size.width, size.height, size.square);
                std::vector<uint32_t> full(kept.size());
                fresh.draw(machine.video_memory, palette.data(), full.data(), size.width);
                if (kept != full) {
                    ADD_FAILURE() << "at " << size << " after frame " << frame << ": "
                                  << first_difference(kept, full, size.width);
                    failed = true;
                    return false;
                }
            }
            return frame < FRAMES;
        });
        if (failed) continue;
        EXPECT_GE(m.frames_drawn, FRAMES) << "the run stopped early";
        EXPECT_GE(partial_frames, FRAMES / 2) << "too few frames drawn in part to tell";
    }
}

// What is handed to a display covers all that was drawn, in at most the
// requests allowed, merging only where it pays.
TEST(MergeForDisplay, CoversEveryRectangleDrawnInFewerRequests) {
    // A frame's worth of small rectangles scattered over a 4K screen, as
    // the stars leave them.
    std::vector<Rect> scattered;
    uint32_t seed = 7;
    for (int k = 0; k < 500; ++k) {
        seed = seed * 1103515245u + 12345u;
        scattered.push_back(
            {static_cast<int>(seed % 3820), static_cast<int>((seed >> 12) % 2140), 14, 13});
    }
    struct Case {
        const char* what;
        std::vector<Rect> drawn;
        int waste_pixels, max_rects;
        int expected;  // rectangles left; -1: any number up to max_rects
    };
    const Case cases[] = {
        {"one rectangle", {{3, 4, 5, 6}}, 0, 64, 1},
        {"overlapping by half", {{0, 0, 10, 10}, {0, 5, 10, 10}}, 0, 64, 1},
        {"close, the gap within the allowance", {{0, 0, 10, 10}, {12, 0, 10, 10}}, 20, 64, 1},
        {"close, the gap beyond it", {{0, 0, 10, 10}, {12, 0, 10, 10}}, 19, 64, 2},
        {"far apart", {{0, 0, 4, 4}, {1000, 1000, 4, 4}}, 8192, 64, 2},
        {"far apart, one request allowed", {{0, 0, 4, 4}, {1000, 1000, 4, 4}}, 8192, 1, 1},
        // The third joins the first two only once they are one.
        {"a chain", {{0, 0, 10, 10}, {20, 0, 10, 10}, {10, 0, 10, 10}}, 0, 64, 1},
        {"a frame's stars on a 4K screen", scattered, 8192, 64, -1},
        {"the same, at most 8", scattered, 8192, 8, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Rect> merged = c.drawn;
        merge_for_display(merged, c.waste_pixels, c.max_rects);
        if (c.expected >= 0) {
            EXPECT_EQ(merged.size(), static_cast<size_t>(c.expected));
        }
        EXPECT_LE(merged.size(), static_cast<size_t>(c.max_rects));
        for (const Rect& d : c.drawn) {
            const bool covered = std::any_of(merged.begin(), merged.end(), [&d](const Rect& m) {
                return m.x <= d.x && m.y <= d.y && d.x + d.width <= m.x + m.width &&
                       d.y + d.height <= m.y + m.height;
            });
            EXPECT_TRUE(covered) << d.x << ", " << d.y << " " << d.width << " x " << d.height;
        }
    }
}
