// Draws the program's icons from the demo itself, through the demo's
// palette, at each size the desktop's icon theme asks for: from a frame of
// the real run, the middle square (the logo over the star field) for large
// icons, where any lit pixel wins a block so that stars stay; for small
// ones, the logo's first letters over its bar, each block the colour that
// covers most of it, so that 16 pixels still read as the logo.
// Run at build time. Usage: make_icons OUTPUT_DIR SIZE...
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "emulated_pc/host/machine.h"
#include "front_end/png_image.h"

namespace {

// The run the README's picture shows.
constexpr TimeOfDay CLOCK{21, 45, 30, 0};
constexpr uint32_t FRAMES = 420;
// From this size up, single stars are big enough to show.
constexpr int STARS_FROM_SIZE = 48;

struct Square {
    int left, top, size;
};
// The frame's middle 200 x 200, the whole logo in it; and the logo's "S"
// and "T" (columns 84..114, rows 70..105) over the start of its bar.
constexpr Square WHOLE_LOGO{60, 0, 200};
constexpr Square FIRST_LETTERS{82, 70, 34};

std::vector<uint8_t> icon_indices(const uint8_t* window, int size) {
    const Square crop = size >= STARS_FROM_SIZE ? WHOLE_LOGO : FIRST_LETTERS;
    std::vector<uint8_t> icon(static_cast<size_t>(size * size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int x0 = crop.left + x * crop.size / size, y0 = crop.top + y * crop.size / size;
            const int x1 = std::max(x0 + 1, crop.left + (x + 1) * crop.size / size);
            const int y1 = std::max(y0 + 1, crop.top + (y + 1) * crop.size / size);
            int counts[256] = {};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) ++counts[window[sy * vga::SCREEN_WIDTH + sx]];
            int best = 0;
            const int first = size >= STARS_FROM_SIZE ? 1 : 0;  // 0 is black
            for (int i = first; i < 256; ++i)
                if (counts[i] > counts[best] || (best == 0 && first == 1 && counts[i] > 0))
                    best = i;
            icon[static_cast<size_t>(y * size + x)] = static_cast<uint8_t>(best);
        }
    }
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icons OUTPUT_DIR SIZE...\n");
        return 2;
    }
    pc::Machine& m = pc::machine();
    m.reset();
    m.fixed_clock = CLOCK;
    pc::run_demo(m, [](const pc::Machine& machine) { return machine.frames_drawn < FRAMES; });

    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const std::vector<uint8_t> icon = icon_indices(m.video_memory, size);
        const std::string path = std::string(argv[1]) + "/" + std::to_string(size) + ".png";
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr) {
            std::perror(path.c_str());
            return 1;
        }
        const bool written = front_end::encode_indexed_png(
            icon.data(), size, size, m.dac, [out](const uint8_t* data, size_t bytes) {
                return std::fwrite(data, 1, bytes, out) == bytes;
            });
        if (std::fclose(out) != 0 || !written) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
