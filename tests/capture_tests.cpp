// starfield-capture, run as users run it: a separate process writing files.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "logo.h"
#include "machine_fixture.h"
#include "outputs.h"
#include "rgb.h"

namespace fs = std::filesystem;

namespace {

// The exit code, or -1 when there is none, with the whole text of both output streams.
struct ToolResult {
    int status;
    std::string out, err;
};

// Binary mode keeps pixel bytes unchanged. A file that cannot be opened gives an empty string, so
// a missing output shows up as a failed comparison in the caller.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CaptureTool : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time in separate
        // processes out of each other's directory.
        dir = fs::temp_directory_path() /
              ("capture-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a directory left by a run that was cut short could carry the
        // same name.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the tool through the shell from inside `dir`, so relative output paths land there.
    // `args` is not quoted: spaces part the arguments. The streams go to two dot-files that are
    // removed before returning, so that files() lists only what the tool itself left.
    ToolResult run(const std::string& args) {
        const fs::path out = dir / ".stdout", err = dir / ".stderr";
        const std::string command = "cd '" + dir.string() + "' && '" STARFIELD_CAPTURE_PATH "' " +
                                    args + " >'" + out.string() + "' 2>'" + err.string() + "'";
        const int status = std::system(command.c_str());
        // std::system returns a wait status, from which the exit code must be unpacked; -1 is a
        // value no exit code can take. Both streams have to be read here, before their files are
        // removed.
        ToolResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    // The window and DAC after `frames` frames, as --raw writes them.
    std::string raw_after(const std::string& clock, uint32_t frames) {
        const ToolResult r =
            run("--clock " + clock + " --frames " + std::to_string(frames) + " --raw frame.raw");
        // The ASSERT macros return without a value and cannot be used in this function, so a
        // failed run carries on and is reported here.
        EXPECT_EQ(r.status, 0) << r.err;
        std::string raw = read_file(dir / "frame.raw");
        // The name is the same in each call. Removing the file means that a later run that writes
        // nothing gives an empty string, not the bytes of the run before.
        fs::remove(dir / "frame.raw");
        return raw;
    }

    // Directory order is unspecified, so callers compare the result only with an empty list or a
    // single name.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path dir;
};

// The 65536 bytes of the video window, then 256 DAC entries of three bytes each: 256 * 3 = 768.
constexpr size_t RAW_BYTES = 65536 + 768;

}  // namespace

TEST_F(CaptureTool, RawIsTheWindowThenTheDacAndRepeatsForTheSameClock) {
    const std::string a = raw_after("12:34:56.78", 100);
    ASSERT_EQ(a.size(), RAW_BYTES);
    EXPECT_EQ(raw_after("12:34:56.78", 100), a);
    // One hundredth of a second or one frame more must change the picture; otherwise the equality
    // above could hold for a tool that ignored its options.
    EXPECT_NE(raw_after("12:34:56.79", 100), a);
    EXPECT_NE(raw_after("12:34:56.78", 101), a);

    // The same run in this process: the window as it stood after the frame.
    pc::Machine& m = pc::machine();
    // The machine is shared by everything in this process, so what an earlier test left in it is
    // cleared first.
    m.reset();
    m.fixed_clock = TimeOfDay{12, 34, 56, 78};
    std::string window, dac;
    // The callback returns true to go on. It gives false once frames_drawn reaches 100, which
    // leaves the 100th frame in video memory, the one that --frames 100 writes.
    pc::run_demo(m, [](const pc::Machine& machine) { return machine.frames_drawn < 100; });
    // The length is passed because the window is full of zero bytes, which would end a C string.
    window.assign(reinterpret_cast<const char*>(m.video_memory), pc::VIDEO_MEMORY_BYTES);
    for (const pc::DacColor& c : m.dac) dac += {char(c.red), char(c.green), char(c.blue)};
    EXPECT_EQ(a.substr(0, 65536), window);
    EXPECT_EQ(a.substr(65536), dac);
}

TEST_F(CaptureTool, OneFrameShowsTheSeededStarsAndTheLogo) {
    const std::string raw = raw_after("01:02:03.04", 1);
    ASSERT_EQ(raw.size(), RAW_BYTES);
    int stars = 0;
    for (int row = 0; row < 200; ++row)
        for (int column = 0; column < 320; ++column) {
            const auto v = static_cast<uint8_t>(raw[row * 320 + column]);
            // The logo covers 141 columns by 38 rows. Subtracting its corner gives the image
            // position: column 86, row 70 is image pixel 5. The logo must hide the stars there,
            // its zero pixels included.
            if (column >= 81 && column <= 221 && row >= 70 && row <= 107) {
                ASSERT_EQ(v, LOGO_IMAGE.pixels[(row - 70) * LOGO_WIDTH + column - 81]);
            } else if (v != 0) {
                ++stars;
                // Seeded depths are 200..1099: colours 7..13.
                ASSERT_TRUE(v >= 7 && v <= 13) << "column " << column << " row " << row;
            }
        }
    // This counts lit pixels, not stars: two stars on one pixel count once, and those behind the
    // logo not at all. Hence a lower bound and no exact number.
    EXPECT_GT(stars, 100);
    // Entry 15 starts at 65536 + 45. DAC levels have six bits, so 63 is full brightness.
    EXPECT_EQ(raw.substr(65536 + 15 * 3, 3), std::string(3, char(63))) << "white at entry 15";
}

TEST_F(CaptureTool, PngDecodesToTheWindowAndTheDac) {
    const std::string raw = raw_after("12:00:00.00", 40);
    // A block is the group of output pixels that one window pixel becomes. With --aspect it is 5
    // by 6, so 320 x 200 grows to 1600 x 1200, a 4:3 picture of square pixels. Without it the
    // density 6:5 tells the viewer the same: 320 / 6 to 200 / 5 is 4:3 too.
    struct Case {
        const char* options;
        png_uint_32 width, height, block_width, block_height, ppu_x, ppu_y;
    };
    const Case cases[] = {
        {"", 320, 200, 1, 1, 6, 5},
        {"--scale 3", 960, 600, 3, 3, 6, 5},
        {"--aspect", 1600, 1200, 5, 6, 1, 1},
        {"--aspect --scale 2", 3200, 2400, 10, 12, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const ToolResult r =
            run(std::string("--clock 12:00:00.00 --frames 40 --png out.png ") + c.options);
        ASSERT_EQ(r.status, 0) << r.err;

        const std::string path = (dir / "out.png").string();
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        png_read_info(png, info);
        EXPECT_EQ(png_get_image_width(png, info), c.width);
        EXPECT_EQ(png_get_image_height(png, info), c.height);
        EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_PALETTE);
        png_uint_32 ppu_x = 0, ppu_y = 0;
        int unit = -1;
        EXPECT_TRUE(png_get_pHYs(png, info, &ppu_x, &ppu_y, &unit));
        EXPECT_EQ(ppu_x, c.ppu_x);
        EXPECT_EQ(ppu_y, c.ppu_y);
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &colours, &count);
        ASSERT_EQ(count, 256);
        for (int i = 0; i < 256; ++i) {
            // The raw file keeps the DAC's 6-bit levels while PNG palettes hold 8-bit ones, so
            // each level is converted before comparing.
            const auto* level = reinterpret_cast<const uint8_t*>(&raw[65536 + i * 3]);
            ASSERT_EQ(colours[i].red, pc::dac_level_to_8bit(level[0])) << "entry " << i;
            ASSERT_EQ(colours[i].green, pc::dac_level_to_8bit(level[1])) << "entry " << i;
            ASSERT_EQ(colours[i].blue, pc::dac_level_to_8bit(level[2])) << "entry " << i;
        }
        // One byte per pixel: a palette of 256 entries needs 8-bit indices.
        std::vector<uint8_t> row(c.width);
        // libpng hands out rows from the top down, so y must run in order. Integer division maps a
        // pixel back to its source: with 5 by 6 blocks, x 7 and y 13 come from column 1, row 2,
        // which is raw byte 641.
        for (png_uint_32 y = 0; y < c.height; ++y) {
            png_read_row(png, row.data(), nullptr);
            for (png_uint_32 x = 0; x < c.width; ++x)
                ASSERT_EQ(row[x],
                          static_cast<uint8_t>(raw[(y / c.block_height) * 320 + x / c.block_width]))
                    << "x " << x << " y " << y;
        }
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
    }
}

// Composes each GIF frame over the previous one, as a player does.
std::vector<std::vector<uint8_t>> decode_gif(const fs::path& path, std::vector<int>& delays,
                                             bool& loops) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    EXPECT_NE(gif, nullptr);
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    std::vector<std::vector<uint8_t>> frames;
    // Lives across the loop and is not cleared between images, so each one is drawn over what the
    // earlier ones left.
    std::vector<uint8_t> canvas(320 * 200, 0);
    loops = false;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            // The application extension that asks players to repeat the animation. Its identifier
            // is 11 bytes with no terminator, so the length is tested before the bytes are
            // compared.
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0)
                loops = true;
        }
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        // In hundredths of a second, the unit of GIF delays.
        delays.push_back(control.DelayTime);
        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                // The raster holds just the image's own rectangle, d.Width bytes to a row, while
                // the canvas has 320; Left and Top place it.
                const uint8_t v = image.RasterBits[y * d.Width + x];
                // A transparent pixel means no change: the canvas keeps the value from the frame
                // before.
                if (control.TransparentColor != NO_TRANSPARENT_COLOR &&
                    v == control.TransparentColor)
                    continue;
                canvas[(d.Top + y) * 320 + d.Left + x] = v;
            }
        // Stores a copy, so that drawing the next image does not alter this frame.
        frames.push_back(canvas);
    }
    DGifCloseFile(gif, &error);
    return frames;
}

TEST_F(CaptureTool, GifFramesAreTheWindowsOfTheirFrames) {
    // At 10 frames per second each frame is shown for 10/100 s: none merged.
    const ToolResult r = run("--clock 08:00:00.00 --frames 6 --from 2 --speed 10 --gif out.gif");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<int> delays;
    bool loops = false;
    const auto frames = decode_gif(dir / "out.gif", delays, loops);
    EXPECT_TRUE(loops);
    // --from 2 --frames 6 takes in both ends: frames 2, 3, 4, 5 and 6.
    ASSERT_EQ(frames.size(), 5u);
    for (uint32_t n = 2; n <= 6; ++n) {
        const std::string raw = raw_after("08:00:00.00", n);
        // A GIF image has only the 320 * 200 = 64000 visible pixels, so the rest of the raw window
        // is cut off. frames[0] is frame 2, hence n - 2.
        EXPECT_EQ(std::string(frames[n - 2].begin(), frames[n - 2].end()), raw.substr(0, 64000))
            << "frame " << n;
        EXPECT_EQ(delays[n - 2], 10);
    }
}

TEST_F(CaptureTool, GifDelaysAddUpToTheDemosTime) {
    struct Case {
        const char* options;
        int frames;
        double speed;
        size_t gif_frames;  // those shown for 2/100 s or more, counted apart
    };
    // At 60 frames per second, frames start at 0, 2, 3, 5, 7, 8, 10 hundredths, rounded. The step
    // from 2 to 3 is too short, so three frames give two images, lasting 2 and 3, and 120 frames
    // give 80. At 35 the steps are 2 or 3, so all 7 stay.
    const Case cases[] = {
        {"", 300, 70.086, 172}, {"--speed 60", 120, 60.0, 80}, {"--speed 35", 7, 35.0, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const ToolResult r = run("--clock 08:00:00.00 --gif out.gif --frames " +
                                 std::to_string(c.frames) + " " + c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<int> delays;
        bool loops = false;
        decode_gif(dir / "out.gif", delays, loops);
        int total = 0;
        for (int d : delays) {
            EXPECT_GE(d, 2);
            total += d;
        }
        // Delays are whole hundredths but the demo's time need not be: 300 frames at 70.086 per
        // second last 428.05. Time from dropped frames must not be lost, nor may rounding errors
        // pile up.
        EXPECT_NEAR(total, c.frames * 100 / c.speed, 1.0);
        EXPECT_EQ(delays.size(), c.gif_frames);
    }
}

// arrive() returns the delay of the image held until then, or 0 when nothing is released: at the
// first frame, or when the new one comes too soon. finish() releases the last image.
TEST(GifPacer, DropsFramesShorterThanTwoHundredths) {
    struct Case {
        double fps;
        std::vector<uint16_t> delays;  // what each arrival releases; then the last
    };
    const Case cases[] = {
        {10.0, {0, 10, 10, 10, 10}},  // every frame shown 10/100 s
        {50.0, {0, 2, 2, 2, 2}},      // exactly the minimum
        {100.0, {0, 0, 2, 0, 2}},     // every other frame dropped
        {70.086, {0, 0, 3, 0, 3}},    // 1.43 cs per frame: 0, 1, 3, 4, 6 (rounded)
    };
    for (const Case& c : cases) {
        capture::GifPacer pacer(c.fps);
        std::vector<uint16_t> released;
        // All but the last expected value come from arrivals. With five values, frames 0 to 3
        // arrive and finish(4) gives the time at which frame 3 ends. At 100 frames per second that
        // is 4 hundredths, 2 after the last release.
        for (uint64_t i = 0; i + 1 < c.delays.size(); ++i) released.push_back(pacer.arrive(i));
        released.push_back(pacer.finish(c.delays.size() - 1));
        EXPECT_EQ(released, c.delays) << c.fps << " frames/s";
    }
}

TEST_F(CaptureTool, RgbFramesAreThePaletteAppliedToTheWindow) {
    const ToolResult r = run("--clock 09:09:09.09 --frames 3 --rgb out.rgb");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string rgb = read_file(dir / "out.rgb");
    // Three frames of 320 * 200 pixels with three bytes each, 192000 bytes a frame, one after the
    // other with no header.
    ASSERT_EQ(rgb.size(), 3u * 320 * 200 * 3);
    const std::string raw = raw_after("09:09:09.09", 3);
    // The raw file holds only the state after the last frame, so the third RGB frame is checked,
    // starting at byte 2 * 192000.
    for (int i = 0; i < 64000; ++i) {
        // Plain char may be signed; without the cast an index above 127 would turn negative and
        // read the wrong palette entry.
        const auto index = static_cast<uint8_t>(raw[i]);
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(static_cast<uint8_t>(rgb[2 * 192000 + i * 3 + k]),
                      pc::dac_level_to_8bit(static_cast<uint8_t>(raw[65536 + index * 3 + k])))
                << "pixel " << i;
    }
    // With "-" the frames go to standard output. The exact match also shows that no message is
    // mixed into them.
    const ToolResult piped = run("--clock 09:09:09.09 --frames 3 --rgb -");
    EXPECT_EQ(piped.out, rgb);
}

TEST_F(CaptureTool, BreakAndDefaultClock) {
    // The tool still reports 0 here: its own status says whether the capture worked, not how the
    // demo ended.
    EXPECT_EQ(run("--clock 10:00:00.00 --frames 2 --break --raw b.raw").status, 0);
    EXPECT_EQ(read_file(dir / "b.raw").substr(0, 64000),
              raw_after("10:00:00.00", 2).substr(0, 64000));

    // Without --clock, the clock used is printed so that the run can be repeated.
    const ToolResult r = run("--frames 5 --raw now.raw");
    ASSERT_EQ(r.status, 0);
    const auto at = r.err.find("--clock ");
    ASSERT_NE(at, std::string::npos) << r.err;
    // Skips the eight characters of "--clock " and takes the eleven of HH:MM:SS.CC.
    const std::string clock = r.err.substr(at + 8, 11);
    EXPECT_EQ(read_file(dir / "now.raw"), raw_after(clock, 5)) << clock;
}

TEST_F(CaptureTool, TextScreenShowsHowTheRunEnded) {
    struct Case {
        const char* args;
        std::vector<std::string> first_rows;
        const char* exit_code;
    };
    const Case cases[] = {
        {"--frames 3", {"Coded by Orvalix", ""}, "exit code: 0\n"},
        {"--frames 3 --break", {"Coded by Orvalix", "^C", ""}, "exit code: 255\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // A break gives the demo exit code 255, yet the tool exits with 0 in both cases; the
        // demo's code is looked for in the error stream.
        const ToolResult r = run(std::string("--clock 08:00:00.00 --text - ") + c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> rows;
        std::istringstream lines(r.out);
        // getline drops the line ends and adds no empty row after the final one, so the count is
        // that of the screen's 25 rows, blank ones included.
        for (std::string line; std::getline(lines, line);) rows.push_back(line);
        ASSERT_EQ(rows.size(), 25u) << r.out;
        EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + c.first_rows.size()),
                  c.first_rows);
        for (size_t row = c.first_rows.size(); row < rows.size(); ++row) EXPECT_EQ(rows[row], "");
        EXPECT_NE(r.err.find(c.exit_code), std::string::npos) << r.err;
    }
}

TEST_F(CaptureTool, BadInputGetsOneLineAndLeavesNoFile) {
    // An output path that cannot be replaced by a file. It is also the one entry that may be left
    // after each case.
    fs::create_directories(dir / "a-directory");
    struct Case {
        std::string args;
        int status;
        const char* message;
    };
    // Status 2 is for a command line that is refused, 1 for an output that cannot be written.
    const Case cases[] = {
        {"--png out.png --frames 0", 2, "--frames"},
        {"--png out.png --frames many", 2, "--frames"},
        {"--png out.png --frames -3", 2, "--frames"},
        {"--png out.png --clock 24:00:00.00", 2, "--clock"},
        {"--png out.png --clock 12:60:00.00", 2, "--clock"},
        {"--png out.png --clock 12:00:00", 2, "--clock"},
        {"--png out.png --clock noon", 2, "--clock"},
        {"--png out.png --clock 12:00:00.000", 2, "--clock"},
        {"--png out.png --clock 123:00:00.00", 2, "--clock"},
        {"--png out.png --clock 12:0:00.00", 2, "--clock"},
        {"--png out.png --scale 0", 2, "--scale"},
        {"--png out.png --speed 0", 2, "--speed"},
        {"--png out.png --frames 3 --from 4", 2, "--from"},
        {"--png out.png --colour", 2, "--colour"},
        {"--png missing/out.png", 1, "cannot write 'missing/out.png'"},
        {"--raw a-directory", 1, "cannot write 'a-directory'"},
        {"--gif missing/out.gif", 1, "cannot write 'missing/out.gif'"},
        {"--frames 30 --gif out.gif --rgb out.rgb --raw out.raw --png missing/out.png", 1,
         "cannot write 'missing/out.png'"},
        // Every output is written, then the last one cannot be put in place:
        // those already in place are taken back.
        {"--frames 3 --gif out.gif --raw out.raw --png a-directory", 1,
         "cannot write 'a-directory'"},
        {"--frames 3", 2,
         "no output asked for: give one or more of --png, --gif, --raw, --rgb, --text"},
        {"--rgb - --text -", 2, "--text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Without a clock the tool may print the one it used, which would upset the count of one
        // line below. A --clock in the case itself comes second and must still be checked.
        const ToolResult r = run("--clock 12:00:00.00 " + c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
        // Also covers outputs that would have worked: out.gif and out.raw must be gone when a
        // later output of the same run fails.
        EXPECT_EQ(files(), std::vector<std::string>{"a-directory"});
    }
}

TEST_F(CaptureTool, HelpAndVersionRunNothing) {
    struct Case {
        const char* args;
        std::string out_starts;
    };
    const Case cases[] = {
        {"--help", "Runs the starfield demo headless"},
        {"--version", "starfield-capture " STARFIELD_VERSION "\n"},
        // Help with an output asked for writes help only.
        {"--png out.png --help", "Runs the starfield demo headless"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolResult r = run(c.args);
        EXPECT_EQ(r.status, 0);
        // Only the start is compared, since the help text goes on after its first words.
        EXPECT_EQ(r.out.substr(0, c.out_starts.size()), c.out_starts);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(files().empty());
    }
}
