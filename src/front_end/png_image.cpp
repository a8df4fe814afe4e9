#include "png_image.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "rgb.h"

namespace front_end {

namespace {

using Sink = std::function<bool(const uint8_t*, size_t)>;

void write_to_sink(png_structp png, png_bytep data, png_size_t bytes) {
    if (!(*static_cast<const Sink*>(png_get_io_ptr(png)))(data, bytes)) png_error(png, "sink");
}

void flush_nothing(png_structp) {}

// Writes a width x height indexed PNG through `dac`, each row filled in by
// `fill_row`, with a pHYs chunk of `units_x` : `units_y` pixels per unit.
bool write_indexed(png_uint_32 width, png_uint_32 height, const pc::DacPalette& dac,
                   PngEffort effort, png_uint_32 units_x, png_uint_32 units_y,
                   const std::function<void(png_uint_32 y, uint8_t* row)>& fill_row,
                   const Sink& sink) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    png_color colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {pc::dac_level_to_8bit(dac[i].red), pc::dac_level_to_8bit(dac[i].green),
                      pc::dac_level_to_8bit(dac[i].blue)};
    std::vector<uint8_t> row(width);
    // libpng reports errors by longjmp to here; nothing above owns anything
    // that it would skip.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, const_cast<Sink*>(&sink), write_to_sink, flush_nothing);
    if (effort == PngEffort::fast) {
        // Dots on black: no filter, and the quickest deflate that still
        // squeezes the runs of zeros.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, Z_BEST_SPEED);
        png_set_compression_strategy(png, Z_RLE);
    }
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 256);
    png_set_pHYs(png, info, units_x, units_y, PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    for (png_uint_32 y = 0; y < height; ++y) {
        fill_row(y, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool encode_png(const uint8_t* window, const pc::DacPalette& dac, int block_width, int block_height,
                PngEffort effort, const Sink& sink) {
    // Pixels per unit across and down: a pixel 5 wide by 6 high has 6
    // across for every 5 down.
    const bool square =
        block_width * vga::PIXEL_ASPECT_HEIGHT == block_height * vga::PIXEL_ASPECT_WIDTH;
    return write_indexed(
        static_cast<png_uint_32>(vga::SCREEN_WIDTH * block_width),
        static_cast<png_uint_32>(vga::SCREEN_HEIGHT * block_height), dac, effort,
        square ? 1 : vga::PIXEL_ASPECT_HEIGHT, square ? 1 : vga::PIXEL_ASPECT_WIDTH,
        [&](png_uint_32 y, uint8_t* row) {
            const uint8_t* source =
                window + y / static_cast<png_uint_32>(block_height) * vga::SCREEN_WIDTH;
            for (int x = 0; x < vga::SCREEN_WIDTH; ++x)
                std::memset(&row[static_cast<size_t>(x * block_width)], source[x],
                            static_cast<size_t>(block_width));
        },
        sink);
}

bool encode_indexed_png(const uint8_t* pixels, int width, int height, const pc::DacPalette& dac,
                        const Sink& sink) {
    return write_indexed(
        static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), dac, PngEffort::small, 1,
        1,
        [&](png_uint_32 y, uint8_t* row) {
            std::memcpy(row, pixels + y * static_cast<png_uint_32>(width),
                        static_cast<size_t>(width));
        },
        sink);
}

}  // namespace front_end
