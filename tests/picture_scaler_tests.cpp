#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "front_end/picture_scaler.h"
#include "picture_layout.h"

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

}  // namespace

TEST(PictureScaler, WholeMultiplesAreNearestNeighbour) {
    const auto window = checkerboard();
    const auto palette = grey_palette();
    front_end::PictureScaler scaler;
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
    front_end::PictureScaler scaler(text, 16);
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
        front_end::PictureScaler shrinking(c.source, 16);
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
    front_end::PictureScaler scaler;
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
        front_end::PictureScaler incremental(c.source, c.colours);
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

            front_end::PictureScaler fresh(c.source, c.colours);
            fresh.resize(c.width, c.height, c.square);
            std::vector<uint32_t> full(kept.size());
            fresh.draw(window.data(), palette.data(), full.data(), c.width);
            ASSERT_EQ(kept, full) << "frame " << frame;
        }
    }
}
