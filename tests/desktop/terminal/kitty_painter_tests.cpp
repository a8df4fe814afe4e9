// The kitty painter's frame, its PNG decoded as the terminal would.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/terminal/painter.h"
#include "helpers/picture_frames.h"
#include "helpers/terminal_model.h"

using picture_test::Frame;
using picture_test::paint;
using picture_test::WIDE_GRID;
using picture_test::WIDTH;

namespace {

// Paints a frame through the kitty painter, joins the data of its graphics escapes, undoes the
// base64 and lets libpng decode the result, so that pixels are compared and not PNG bytes. The
// base64 step gathers six bits per character and emits a byte once eight are waiting; characters
// outside the alphabet, = padding among them, are skipped and leftover bits dropped. The painter
// is resized before its first frame, and painting the same frame again must produce nothing.
std::vector<uint8_t> from_base64(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        return c == '+' ? 62 : c == '/' ? 63 : -1;
    };
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const int v = value(c);
        if (v < 0) continue;
        bits = bits << 6 | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            // For "TW", 19 and 22 make 1238 with 12 bits waiting; shifted right by the 4 left
            // over, that is 77, "M". The cast drops older bits still above the byte.
            bytes.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    return bytes;
}

}  // namespace

TEST(TerminalPicture, KittyFrameIsTheWindowAsAnIndexedPng) {
    auto painter = desktop::make_kitty_painter();
    painter->resize(WIDE_GRID);
    Frame frame;
    frame.set(100, 60, 15);
    frame.set(0, 0, 7);
    const std::string out = paint(*painter, frame);
    // Cursor positions count from 1, so the picture's cell column 13 and row 0 become 1;14.
    const std::string head = "\033[1;14H\033_Ga=T,f=100,i=1,p=1,q=2,C=1,c=133,r=50,";
    const size_t at = out.find(head);
    ASSERT_NE(at, std::string::npos) << out.substr(0, 80);

    std::string payload;
    // Base64 contains neither ; nor an escape character, so the first ; ends a chunk's keys and
    // the next terminator its data.
    for (size_t p = out.find("\033_G", at); p != std::string::npos; p = out.find("\033_G", p + 1)) {
        const size_t data = out.find(';', p) + 1, end = out.find("\033\\", data);
        payload += out.substr(data, end - data);
    }
    EXPECT_NE(out.rfind("m=0;"), std::string::npos) << "the last chunk says so";
    const std::vector<uint8_t> png = from_base64(payload);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    ASSERT_EQ(image.width, 320u);
    ASSERT_EQ(image.height, 200u);
    // Set between the two read calls: it makes libpng expand palette indices to three bytes a
    // pixel, and PNG_IMAGE_SIZE below depends on it.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    auto at_pixel = [&rgb](int x, int y) {
        const size_t i = static_cast<size_t>((y * WIDTH + x) * 3);
        return std::vector<int>{rgb[i], rgb[i + 1], rgb[i + 2]};
    };
    EXPECT_EQ(at_pixel(100, 60), (std::vector<int>{255, 255, 255}));
    // A DAC level of 42 out of 63 becomes 42 * 255 / 63 = 170.
    EXPECT_EQ(at_pixel(0, 0), (std::vector<int>{170, 170, 170}));
    EXPECT_EQ(at_pixel(101, 60), (std::vector<int>{0, 0, 0}));

    EXPECT_EQ(paint(*painter, frame), "") << "an unchanged frame is not sent";
}
