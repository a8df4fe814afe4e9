// libsixel as the tests' decoder of sixel images: independent of the
// program's own encoder.
#pragma once

#include <sixel.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

struct DecodedSixel {
    bool ok = false;
    int width = 0, height = 0;
    // An index per pixel, row after row. libsixel gives unpainted pixels an
    // index of its own: 255, past the colours the image defines unless it
    // defines register 255.
    std::vector<uint8_t> indices;
    // Red, green and blue of each index the image defines, 8-bit.
    std::vector<uint8_t> palette;
    int colours() const { return static_cast<int>(palette.size() / 3); }
};

// The image that `sixel` (from its DCS on) holds.
inline DecodedSixel decode_sixel(std::string sixel) {
    DecodedSixel image;
    unsigned char* indices = nullptr;
    unsigned char* palette = nullptr;
    int colours = 0;
    image.ok = sixel_decode_raw(reinterpret_cast<unsigned char*>(sixel.data()),
                                static_cast<int>(sixel.size()), &indices, &image.width,
                                &image.height, &palette, &colours, nullptr) == SIXEL_OK;
    if (image.ok) {
        image.indices.assign(indices, indices + image.width * image.height);
        image.palette.assign(palette, palette + 3 * colours);
    }
    std::free(indices);
    std::free(palette);
    return image;
}
