// Our sixel encoder read back by libsixel's decoder, as a terminal would
// show it: each image drawn over what the one before left on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "desktop/terminal/painter.h"
#include "desktop/terminal/sixel_encoder.h"
#include "front_end/colour_distance.h"
#include "helpers/picture_frames.h"
#include "helpers/sixel_decoder.h"

using desktop::SixelEncoder;
using desktop::SixelScale;
using picture_test::demo_frames;
using picture_test::Frame;
using picture_test::HEIGHT;
using picture_test::WIDTH;

namespace {

// libsixel's decoder leaves the pixels no sixel paints at this index.
constexpr int UNPAINTED = 255;

// Nearest neighbour, as the painter enlarges.
SixelScale scale_to(int width, int height) {
    SixelScale scale;
    for (int x = 0; x < width; ++x) scale.source_column.push_back(x * WIDTH / width);
    for (int y = 0; y < height; ++y) scale.source_row.push_back(y * HEIGHT / height);
    return scale;
}

bool near(uint32_t a, uint32_t b) {
    // Sixel colours are percentages: within 2 of each 8-bit level, which
    // still tells apart any two DAC levels (4 apart at least).
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 2)
            return false;
    return true;
}

std::string hex(uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb);
    return text;
}

// A terminal's pixels where the image is shown.
class Screen {
  public:
    explicit Screen(const SixelScale& scale)
        : width_(static_cast<int>(scale.source_column.size())),
          height_(static_cast<int>(scale.source_row.size())),
          pixels_(static_cast<size_t>(width_ * height_), 0) {}

    // Draws one image over what is shown, which it covers whole: the pixels
    // it leaves unpainted show its background, black. Returns the number of
    // pixels it painted.
    int show(const std::string& sixel) {
        const DecodedSixel image = decode_sixel(sixel);
        EXPECT_TRUE(image.ok);
        EXPECT_EQ(image.width, width_);
        EXPECT_EQ(image.height, height_);
        const bool last_register_used = sixel.find("#255;2;") != std::string::npos;
        int painted = 0;
        for (int i = 0; i < std::min(image.width * image.height, width_ * height_); ++i) {
            const size_t index = image.indices[static_cast<size_t>(i)];
            if (index == UNPAINTED && !last_register_used) {
                pixels_[static_cast<size_t>(i)] = 0;
                continue;
            }
            ++painted;
            pixels_[static_cast<size_t>(i)] = uint32_t{image.palette[3 * index]} << 16 |
                                              uint32_t{image.palette[3 * index + 1]} << 8 |
                                              image.palette[3 * index + 2];
        }
        return painted;
    }

    uint32_t at(int x, int y) const { return pixels_[static_cast<size_t>(y * width_ + x)]; }

  private:
    int width_, height_;
    std::vector<uint32_t> pixels_;
};

// Pixels of the screen that differ from `frame` enlarged by `scale`, with
// the first of them described in `first`.
int differences(const Screen& screen, const Frame& frame, const SixelScale& scale,
                std::string& first) {
    int count = 0;
    for (size_t y = 0; y < scale.source_row.size(); ++y)
        for (size_t x = 0; x < scale.source_column.size(); ++x) {
            const uint32_t expected = frame.rgb(scale.source_column[x], scale.source_row[y]);
            const uint32_t shown = screen.at(static_cast<int>(x), static_cast<int>(y));
            if (near(shown, expected)) continue;
            if (count++ == 0)
                first = "at (" + std::to_string(x) + ", " + std::to_string(y) + "): " + hex(shown) +
                        " instead of " + hex(expected);
        }
    return count;
}

// Pixels of the enlarged frame that are lit.
int lit(const Frame& frame, const SixelScale& scale) {
    int count = 0;
    for (int source_y : scale.source_row)
        for (int source_x : scale.source_column)
            if (frame.rgb(source_x, source_y) != 0) ++count;
    return count;
}

// The colour registers an image defines.
std::set<int> defined_registers(const std::string& sixel) {
    std::set<int> registers;
    for (size_t at = sixel.find('#'); at != std::string::npos; at = sixel.find('#', at + 1)) {
        size_t end = at + 1;
        while (end < sixel.size() && std::isdigit(static_cast<unsigned char>(sixel[end]))) ++end;
        if (sixel.compare(end, 3, ";2;") == 0)
            registers.insert(std::stoi(sixel.substr(at + 1, end - at - 1)));
    }
    return registers;
}

}  // namespace

// A run of the demo's frames, each shown over the one before, at the sizes
// the painter uses: the screen shows exactly each frame enlarged, and only
// lit pixels are painted, black being the image's background.
TEST(SixelEncoder, EachFrameShowsExactlyOverTheOneBefore) {
    std::map<uint32_t, Frame> demo = demo_frames({1, 2, 499, 500});
    // A palette change with the window as it was: index 0 lit, and the
    // brightest index black, then back.
    Frame recoloured = demo[500];
    recoloured.dac[0] = {0, 0, 20};
    recoloured.dac[15] = {0, 0, 0};
    for (size_t i = 1; i < 15; ++i) recoloured.dac[i] = {recoloured.dac[i].blue, 0, 10};
    struct Step {
        const char* what;
        const Frame* frame;
    };
    const Step steps[] = {{"the first frame", &demo[1]},
                          {"the second", &demo[2]},
                          {"a jump to frame 499", &demo[499]},
                          {"steady: frame 500", &demo[500]},
                          {"the same frame again", &demo[500]},
                          {"its palette changed", &recoloured},
                          {"and back", &demo[500]}};

    struct Case {
        const char* what;
        int width, height;
    };
    const desktop::SixelFit wide = desktop::fit_sixel({160, 50, 8, 16});
    const Case cases[] = {{"1 x 1", 320, 200},
                          {"3 x 3", 960, 600},
                          {"160 x 50 cells of 8 x 16", wide.width_px, wide.height_px},
                          {"uneven", 502, 377}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SixelScale scale = scale_to(c.width, c.height);
        SixelEncoder encoder;
        Screen screen(scale);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            std::string out;
            encoder.encode(step.frame->indexed(), scale, out);
            EXPECT_TRUE(out.starts_with("\033P0;0;0q\"1;1;")) << "an opaque image";
            EXPECT_NE(out.find("#0;2;0;0;0"), std::string::npos) << "its background black";
            EXPECT_TRUE(out.ends_with("\033\\"));
            EXPECT_EQ(screen.show(out), lit(*step.frame, scale)) << "painted: the lit pixels";
            std::string first;
            EXPECT_EQ(differences(screen, *step.frame, scale, first), 0) << first;
        }
    }
}

// All 256 indices in use, black among them, the last two alike: black and
// 254 lit colours take a register each. (The decoder shows unpainted pixels
// as index 255, so the last register stays free to tell them apart.)
TEST(SixelEncoder, AFrameOfAllTwoHundredFiftySixColours) {
    Frame frame;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) frame.set(x, y, static_cast<uint8_t>(x / 5 + y / 25 * 64));
    for (int i = 0; i < 256; ++i)
        frame.dac[static_cast<size_t>(i)] = {static_cast<uint8_t>(i / 16 * 4),
                                             static_cast<uint8_t>(i % 16 * 4),
                                             static_cast<uint8_t>(63 - i / 4)};
    frame.dac[0] = {0, 0, 0};
    frame.dac[255] = frame.dac[254];

    for (const SixelScale& scale : {scale_to(320, 200), scale_to(502, 377)}) {
        SCOPED_TRACE(scale.source_column.size());
        SixelEncoder encoder;
        std::string out;
        encoder.encode(frame.indexed(), scale, out);
        EXPECT_EQ(defined_registers(out).size(), 255u);
        Screen screen(scale);
        EXPECT_EQ(screen.show(out), lit(frame, scale));
        std::string first;
        EXPECT_EQ(differences(screen, frame, scale, first), 0) << first;
    }
}

// A terminal with 16 registers: the demo's own frames fit exactly; with a
// palette of 40 colours, what the screen shows is still only the image's
// registers, black where the frame is black and, where it is lit, a lit
// register no farther from the true colour than the nearest one is.
TEST(SixelEncoder, SixteenRegistersAtMost) {
    Frame demo = demo_frames({500})[500];
    Frame many = demo;
    for (int i = 0; i < 40; ++i)
        many.dac[static_cast<size_t>(i + 1)] = {static_cast<uint8_t>(20 + i),
                                                static_cast<uint8_t>(63 - i), 30};
    // Bands of the 40 colours, more pixels to lower indices.
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < 120; ++x) many.set(x, y, static_cast<uint8_t>(1 + x * x / 360));
    // The registers' colours reach the screen as percentages, up to 2
    // levels off in each of red, green and blue (see near()): of two
    // registers almost as near, the one shown may look the farther by up
    // to twice that offset.
    const double ROUNDING_SLACK = 2 * std::sqrt(3.0 * 2 * 2);

    const SixelScale scale = scale_to(502, 377);
    struct Case {
        const char* what;
        const Frame* frame;
        bool exact;
    };
    const Case cases[] = {{"the demo's frame", &demo, true}, {"40 colours", &many, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SixelEncoder encoder(desktop::SIXEL_MIN_COLOUR_REGISTERS);
        std::string out;
        encoder.encode(c.frame->indexed(), scale, out);
        const std::set<int> registers = defined_registers(out);
        EXPECT_LE(registers.size(), 16u);
        EXPECT_LT(*registers.rbegin(), 16);
        Screen screen(scale);
        screen.show(out);
        std::string first;
        const int differing = differences(screen, *c.frame, scale, first);
        if (c.exact) {
            EXPECT_EQ(differing, 0) << first;
            continue;
        }
        EXPECT_GT(differing, 0) << "40 colours cannot all show";

        // The registers as the terminal shows them, black (register 0) apart.
        const DecodedSixel image = decode_sixel(out);
        ASSERT_TRUE(image.ok);
        std::set<uint32_t> lit_registers;
        for (int reg : registers) {
            ASSERT_LT(reg, image.colours());
            const auto* level = &image.palette[static_cast<size_t>(3 * reg)];
            const uint32_t rgb = uint32_t{level[0]} << 16 | uint32_t{level[1]} << 8 | level[2];
            if (reg != 0) lit_registers.insert(rgb);
        }
        const auto distance = [](uint32_t a, uint32_t b) {
            return std::sqrt(static_cast<double>(pc::squared_distance(a, b)));
        };
        int wrong = 0;
        for (size_t y = 0; y < scale.source_row.size(); ++y)
            for (size_t x = 0; x < scale.source_column.size(); ++x) {
                const uint32_t expected = c.frame->rgb(scale.source_column[x], scale.source_row[y]);
                const uint32_t shown = screen.at(static_cast<int>(x), static_cast<int>(y));
                std::string fault;
                if (expected == 0) {
                    if (shown != 0) fault = "lit where the frame is black";
                } else if (!lit_registers.contains(shown)) {
                    fault = "not one of the lit registers";
                } else {
                    double nearest = distance(*lit_registers.begin(), expected);
                    for (uint32_t r : lit_registers)
                        nearest = std::min(nearest, distance(r, expected));
                    if (distance(shown, expected) > nearest + ROUNDING_SLACK)
                        fault = "farther than the nearest register, " + std::to_string(nearest);
                }
                if (!fault.empty() && wrong++ == 0)
                    ADD_FAILURE() << "at (" << x << ", " << y << "): " << hex(shown) << " for "
                                  << hex(expected) << ": " << fault;
            }
        EXPECT_EQ(wrong, 0);
    }
}
