// starfield-capture, run as users run it: a separate process writing files.
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "capture/outputs.h"
#include "demo/logo.h"
#include "front_end/rgb.h"
#include "helpers/machine_fixture.h"

namespace fs = std::filesystem;

namespace {

// What a run of the tool left. The status is -1 when the process did not exit normally; run()
// fills both strings, while run_on_terminal() leaves `out` empty and puts the terminal's text in
// `err`.
struct ToolResult {
    int status;
    std::string out, err;
};

// A file that cannot be opened reads as an empty string, so callers check the exit status or the
// size before they trust the contents.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test an empty folder of its own, named after the process and the test so that tests
// run in parallel do not meet. The tool runs inside it, so relative names in the arguments land
// there.
class CaptureTool : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("capture-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A killed run may have left a folder of the same name, whose files would spoil the checks
        // made with files().
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The tool (or `tool`, a build of it for a test) with stdout and stderr
    // in files.
    ToolResult run(const std::string& args, const std::string& tool = STARFIELD_CAPTURE_PATH) {
        const fs::path out = dir / ".stdout", err = dir / ".stderr";
        // `args` goes in unquoted so that the shell splits it into words; a test that passes a
        // path of unknown shape puts the quotes in itself.
        const std::string command = "cd '" + dir.string() + "' && '" + tool + "' " + args + " >'" +
                                    out.string() + "' 2>'" + err.string() + "'";
        const int status = std::system(command.c_str());
        ToolResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
        // Both go before the return, so that files() lists only what the tool itself left behind.
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    // The tool with stdin and stderr on a pseudo-terminal 200 columns wide
    // and stdout in a file: the exit status and all the terminal received.
    ToolResult run_on_terminal(const std::string& args,
                               const std::string& tool = STARFIELD_CAPTURE_PATH) {
        // With exec the shell becomes the tool, so the status collected by waitpid is the tool's
        // own. `.stdout` is relative because the child changes into the test's folder first.
        const std::string command = "exec '" + tool + "' " + args + " >.stdout";
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 200;
        int terminal = -1;
        const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
        if (child == 0) {
            if (chdir(dir.c_str()) == 0)
                execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            // Reached only if chdir or execl failed. _exit ends the forked copy of the test
            // program without running its exit handlers or flushing its copied output buffers; 127
            // is also what a shell reports for a command it cannot find.
            _exit(127);
        }
        if (child < 0) {
            ADD_FAILURE() << "forkpty: " << std::strerror(errno);
            return {-1, "", ""};
        }
        std::string seen;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(terminal, buffer, sizeof buffer);
            if (n > 0)
                seen.append(buffer, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                break;  // EIO once the child has closed the terminal
        }
        int status = 0;
        // Waiting comes after the terminal has been read to its end: a child blocked on a full
        // terminal buffer would otherwise never exit, and the two would wait for each other.
        waitpid(child, &status, 0);
        ::close(terminal);
        fs::remove(dir / ".stdout");
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", seen};
    }

    // The window and DAC after `frames` frames, as --raw writes them.
    std::string raw_after(const std::string& clock, uint32_t frames) {
        // A new process each time, so the state after frame n comes from replaying the run from
        // its start with the same clock. The file is removed after reading, so a later call cannot
        // pick up an old one.
        const ToolResult r =
            run("--clock " + clock + " --frames " + std::to_string(frames) + " --raw frame.raw");
        EXPECT_EQ(r.status, 0) << r.err;
        std::string raw = read_file(dir / "frame.raw");
        fs::remove(dir / "frame.raw");
        return raw;
    }

    // Names only, without descending into folders, and in no particular order: a test that expects
    // more than one name sorts them or compares the count.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path dir;
};

// The window is a full 64 KiB, of which the first 320 * 200 = 64000 bytes are the picture; the DAC
// follows as 256 entries of three bytes, 768 in all. Entry i therefore starts at 65536 + 3 * i.
constexpr size_t RAW_BYTES = 65536 + 768;

// A named pipe read the way a program fed by the tool reads one. The read end
// is opened first, so the writer's open does not wait; the reader gives up
// once told that the writer is gone, so a writer that never opens the pipe
// fails the test instead of hanging it.
class FifoReader {
  public:
    explicit FifoReader(const fs::path& path) {
        if (mkfifo(path.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
        // O_NONBLOCK lets this open return although no writer exists yet. O_CLOEXEC keeps the read
        // end out of the tool's process, which would otherwise count as a reader of its own pipe.
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) ADD_FAILURE() << "open: " << std::strerror(errno);
    }
    ~FifoReader() {
        // The thread must be joined before the descriptor it reads is closed, and a std::thread
        // destroyed while still joinable ends the program.
        finish();
        if (fd_ >= 0) ::close(fd_);
    }
    // The running thread holds this object's address and the destructor closes the descriptor, so
    // a copy would be wrong on both counts.
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    // True once bytes are waiting, without reading them; false after `timeout_ms`.
    bool wait_for_data(int timeout_ms) const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, timeout_ms) == 1 && (p.revents & POLLIN) != 0;
    }
    // Reads everything on a thread until the writer closes the pipe.
    void start() {
        thread_ = std::thread([this] {
            char buffer[65536];
            for (;;) {
                pollfd p{fd_, POLLIN, 0};
                // Nothing arrived for 50 ms. Before the writer opens the pipe that is normal, so
                // the loop goes on unless finish() has said that the writer is gone. Bytes still
                // in the pipe make poll return at once, so they are read even after that.
                if (::poll(&p, 1, 50) == 0) {
                    if (writer_gone_) return;
                    continue;
                }
                // Zero means that the writers have closed the pipe. EAGAIN can occur because the
                // descriptor does not block, and like EINTR it only means another round.
                const ssize_t n = ::read(fd_, buffer, sizeof buffer);
                if (n > 0)
                    data_.append(buffer, static_cast<size_t>(n));
                else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                    return;
            }
        });
    }
    // What arrived; call once the writer has exited.
    const std::string& finish() {
        // Set before the join, or a thread whose writer never came would never end. After the join
        // `data_` belongs to the caller alone. A second call, as from the destructor, finds
        // nothing to join and returns the same bytes.
        writer_gone_ = true;
        if (thread_.joinable()) thread_.join();
        return data_;
    }

  private:
    int fd_ = -1;
    std::thread thread_;
    // Written by the test's thread and read by the reader's, hence atomic. `data_` needs no lock
    // because it is touched by the reader alone until the join.
    std::atomic<bool> writer_gone_ = false;
    std::string data_;
};

// A character device `major`:`minor` made in `dir`, or where making devices
// is not allowed (a container), the system's own one at `fallback`.
fs::path character_device(const fs::path& dir, const char* name, unsigned major, unsigned minor,
                          const char* fallback) {
    const fs::path path = dir / name;
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)) == 0) return path;
    // Only a lack of permission is a reason to fall back; a different error, such as a name
    // already taken, fails the test as well.
    EXPECT_EQ(errno, EPERM) << std::strerror(errno);
    return fallback;
}

}  // namespace

TEST_F(CaptureTool, RawIsTheWindowThenTheDacAndRepeatsForTheSameClock) {
    const std::string a = raw_after("12:34:56.78", 100);
    ASSERT_EQ(a.size(), RAW_BYTES);
    EXPECT_EQ(raw_after("12:34:56.78", 100), a);
    // One hundredth of a second more on the clock, or one frame more, must change the output.
    // Without these two checks a tool that ignored its options would pass.
    EXPECT_NE(raw_after("12:34:56.79", 100), a);
    EXPECT_NE(raw_after("12:34:56.78", 101), a);

    // The same run in this process: the window as it stood after the frame.
    pc::Machine& m = pc::machine();
    m.reset();
    // The same four numbers as in 12:34:56.78 above.
    m.fixed_clock = TimeOfDay{12, 34, 56, 78};
    std::string window, dac;
    // The callback tells the demo whether to go on: it turns false once 100 frames are drawn,
    // matching --frames 100.
    pc::run_demo(m, [](const pc::Machine& machine) { return machine.frames_drawn < 100; });
    window.assign(reinterpret_cast<const char*>(m.video_memory), pc::VIDEO_MEMORY_BYTES);
    // Three characters are appended for each entry, in the red, green, blue order of the raw file.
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
            // The logo's box is 141 columns by 38 rows, and inside it no star may show through.
            // Column 83 of row 71, for example, must equal the logo's pixel at 1 * LOGO_WIDTH + 2.
            if (column >= 81 && column <= 221 && row >= 70 && row <= 107) {
                ASSERT_EQ(v, LOGO_IMAGE.pixels[(row - 70) * LOGO_WIDTH + column - 81]);
            } else if (v != 0) {
                ++stars;
                // Seeded depths are 200..1099: colours 7..13.
                ASSERT_TRUE(v >= 7 && v <= 13) << "column " << column << " row " << row;
            }
        }
    // The colour check alone would pass on a window with no stars at all.
    EXPECT_GT(stars, 100);
    // Entry 15 starts at 65536 + 45; 63 is the highest level of a six-bit DAC, so three of them
    // are full white.
    EXPECT_EQ(raw.substr(65536 + 15 * 3, 3), std::string(3, char(63))) << "white at entry 15";
}

TEST_F(CaptureTool, PngDecodesToTheWindowAndTheDac) {
    const std::string raw = raw_after("12:00:00.00", 40);
    // A block is the rectangle of PNG pixels that one window pixel fills: with --aspect 5 by 6, so
    // 320 * 5 = 1600 and 200 * 6 = 1200. Unscaled pixels are not square: at 6 to 5 pixels per unit
    // the picture measures 320 / 6 by 200 / 5, which is 4 to 3. With --aspect the blocks give that
    // shape themselves and the density is 1 to 1.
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
            // The raw file holds the DAC's own levels while a PNG palette has eight bits per
            // colour, so each level is converted before the comparison.
            const auto* level = reinterpret_cast<const uint8_t*>(&raw[65536 + i * 3]);
            ASSERT_EQ(colours[i].red, pc::dac_level_to_8bit(level[0])) << "entry " << i;
            ASSERT_EQ(colours[i].green, pc::dac_level_to_8bit(level[1])) << "entry " << i;
            ASSERT_EQ(colours[i].blue, pc::dac_level_to_8bit(level[2])) << "entry " << i;
        }
        // One byte per pixel is enough: a palette image with 256 entries has eight-bit indices,
        // and they are read here without conversion to colours.
        std::vector<uint8_t> row(c.width);
        for (png_uint_32 y = 0; y < c.height; ++y) {
            png_read_row(png, row.data(), nullptr);
            // Integer division leads a PNG pixel back to its window pixel. With --aspect, x 7 and
            // y 13 give column 7 / 5 = 1 and row 13 / 6 = 2, so raw[641].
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
    // Kept from one frame to the next and never cleared: a frame may cover only part of the screen
    // or mark pixels as transparent, and those places go on showing what was there before.
    std::vector<uint8_t> canvas(320 * 200, 0);
    loops = false;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            // The application block by which players recognise a looping GIF. Only its presence is
            // tested, not the number of repeats stored after it.
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0)
                loops = true;
        }
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        // In hundredths of a second. The delays are appended, so the caller passes an empty
        // vector.
        delays.push_back(control.DelayTime);
        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                // A frame's pixels are packed by its own width, not by the screen's 320.
                const uint8_t v = image.RasterBits[y * d.Width + x];
                if (control.TransparentColor != NO_TRANSPARENT_COLOR &&
                    v == control.TransparentColor)
                    continue;
                // Moves the pixel from the frame's rectangle to the screen: x 2, y 1 of a frame
                // placed at Left 10, Top 5 lands at 6 * 320 + 12 = 1932.
                canvas[(d.Top + y) * 320 + d.Left + x] = v;
            }
        // A copy of the whole canvas, so painting the next frame does not alter this one.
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
    ASSERT_EQ(frames.size(), 5u);
    // The GIF begins with the demo's frame 2, so frame n sits at index n - 2. Palette indices are
    // compared, not colours, and only the 64000 bytes of the window that make up the picture.
    for (uint32_t n = 2; n <= 6; ++n) {
        const std::string raw = raw_after("08:00:00.00", n);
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
    // At 60 frames/s the frames fall on 0, 2, 3, 5, 7, 8, 10 hundredths after rounding. Dropping
    // the gaps of one leaves two frames out of every three, 80 of 120. At 35 frames/s each lasts
    // about 2.86 hundredths, so all 7 stay.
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
        // Dropped frames must not shorten the film: their time goes to a neighbour. 300 frames at
        // 70.086 last 428.0 hundredths, and the allowance of one covers rounding to whole
        // hundredths.
        EXPECT_NEAR(total, c.frames * 100 / c.speed, 1.0);
        EXPECT_EQ(delays.size(), c.gif_frames);
    }
}

TEST(GifPacer, DropsFramesShorterThanTwoHundredths) {
    struct Case {
        double fps;
        std::vector<uint16_t> delays;  // what each arrival releases; then the last
    };
    // A zero means that nothing is released yet. At 100 frames/s frame 1 comes after one
    // hundredth, which is too short, and frame 2 after two, so 2 is released there.
    const Case cases[] = {
        {10.0, {0, 10, 10, 10, 10}},  // every frame shown 10/100 s
        {50.0, {0, 2, 2, 2, 2}},      // exactly the minimum
        {100.0, {0, 0, 2, 0, 2}},     // every other frame dropped
        {70.086, {0, 0, 3, 0, 3}},    // 1.43 cs per frame: 0, 1, 3, 4, 6 (rounded)
    };
    for (const Case& c : cases) {
        capture::GifPacer pacer(c.fps);
        std::vector<uint16_t> released;
        // Five delays stand for arrivals 0 to 3 and a finish at 4, the moment when the next frame
        // would have come; this gives the last frame its length too.
        for (uint64_t i = 0; i + 1 < c.delays.size(); ++i) released.push_back(pacer.arrive(i));
        released.push_back(pacer.finish(c.delays.size() - 1));
        EXPECT_EQ(released, c.delays) << c.fps << " frames/s";
    }
}

TEST_F(CaptureTool, RgbFramesAreThePaletteAppliedToTheWindow) {
    const ToolResult r = run("--clock 09:09:09.09 --frames 3 --rgb out.rgb");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string rgb = read_file(dir / "out.rgb");
    // Three frames of 320 * 200 pixels with three bytes each: 576000 bytes, with no header.
    // raw_after gives only the state after the third, so the comparison below starts at 2 *
    // 192000.
    ASSERT_EQ(rgb.size(), 3u * 320 * 200 * 3);
    const std::string raw = raw_after("09:09:09.09", 3);
    for (int i = 0; i < 64000; ++i) {
        // Plain char may be signed; without the cast a colour above 127 would become a negative
        // index.
        const auto index = static_cast<uint8_t>(raw[i]);
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(static_cast<uint8_t>(rgb[2 * 192000 + i * 3 + k]),
                      pc::dac_level_to_8bit(static_cast<uint8_t>(raw[65536 + index * 3 + k])))
                << "pixel " << i;
    }
    // Compares everything on standard output, so a message printed there among the frames would
    // fail the test.
    const ToolResult piped = run("--clock 09:09:09.09 --frames 3 --rgb -");
    EXPECT_EQ(piped.out, rgb);
}

TEST_F(CaptureTool, BreakAndDefaultClock) {
    EXPECT_EQ(run("--clock 10:00:00.00 --frames 2 --break --raw b.raw").status, 0);
    // --break changes how the run ends, not the picture after two frames. The DAC is left out of
    // this comparison.
    EXPECT_EQ(read_file(dir / "b.raw").substr(0, 64000),
              raw_after("10:00:00.00", 2).substr(0, 64000));

    // Without --clock, the clock used is printed so that the run can be repeated.
    const ToolResult r = run("--frames 5 --raw now.raw");
    ASSERT_EQ(r.status, 0);
    const auto at = r.err.find("--clock ");
    ASSERT_NE(at, std::string::npos) << r.err;
    // "--clock " has 8 characters and a time such as 12:34:56.78 has 11. Passing the printed time
    // back must give the same bytes, the DAC included.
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
        const ToolResult r = run(std::string("--clock 08:00:00.00 --text - ") + c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> rows;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) rows.push_back(line);
        // All 25 rows of the text screen are printed, blank ones as empty lines. The screen goes
        // to standard output and the exit code to standard error, so the two can be checked apart.
        ASSERT_EQ(rows.size(), 25u) << r.out;
        EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + c.first_rows.size()),
                  c.first_rows);
        for (size_t row = c.first_rows.size(); row < rows.size(); ++row) EXPECT_EQ(rows[row], "");
        EXPECT_NE(r.err.find(c.exit_code), std::string::npos) << r.err;
    }
}

TEST_F(CaptureTool, BadInputGetsOneLineAndLeavesNoFile) {
    // Serves as an output that cannot be written, and is the one name files() may return after
    // each case; a finished or half-written output left by the tool would show up beside it.
    fs::create_directories(dir / "a-directory");
    struct Case {
        std::string args;
        int status;
        const char* message;
    };
    // Status 2 is for a command line that makes no sense, 1 for a sensible one whose output cannot
    // be written.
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
        // A folder cannot be written in place: found before anything is.
        {"--frames 3 --gif out.gif --raw out.raw --png a-directory", 1,
         "cannot write 'a-directory'"},
        {"--frames 3", 2,
         "no output asked for: give one or more of --png, --gif, --raw, --rgb, --text"},
        {"--rgb - --text -", 2, "--text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // A valid clock comes first, so the cases with a bad --clock also show that a later one is
        // still checked.
        const ToolResult r = run("--clock 12:00:00.00 " + c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(files(), std::vector<std::string>{"a-directory"});
    }
}

TEST_F(CaptureTool, AnOutputThatCannotBePutInPlaceTakesBackThoseThatWere) {
    // The rgb frames go to a pipe that is read only once late.png's name has
    // been taken by a folder: every output is open by then, and every one is
    // written, until late.png cannot be renamed into place.
    FifoReader frames(dir / "frames.rgb");
    // Assigned on the tool's thread and read here only after the join.
    ToolResult r{};
    std::thread tool([&] {
        r = run("--clock 12:00:00.00 --frames 3 --rgb frames.rgb --raw out.raw --png late.png");
    });
    // Bytes in the pipe show that the tool has started writing. The three frames, 576000 bytes,
    // are more than a pipe normally holds, so the tool stays blocked until start() and the folder
    // can be made meanwhile.
    const bool opened = frames.wait_for_data(10000);
    std::error_code made;
    // The form with an error code does not throw, and the assertions wait until after the join:
    // leaving the test while `tool` is joinable would end the whole program.
    fs::create_directory(dir / "late.png", made);
    frames.start();
    tool.join();
    ASSERT_FALSE(made) << made.message();
    EXPECT_EQ(frames.finish().size(), 3u * 320 * 200 * 3);
    ASSERT_TRUE(opened);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write 'late.png'"), std::string::npos) << r.err;
    std::vector<std::string> left = files();
    std::sort(left.begin(), left.end());
    // out.raw is gone again, while the pipe and the folder, which the test made, remain.
    EXPECT_EQ(left, (std::vector<std::string>{"frames.rgb", "late.png"}));
}

TEST_F(CaptureTool, DevicesAreWrittenInPlaceAndStayDevices) {
    // On Linux 1:3 is the null device. A node of the test's own means that a tool replacing it by
    // mistake would not harm the system's.
    const fs::path null = character_device(dir, "null", 1, 3, "/dev/null");
    fs::create_symlink(null, dir / "to-null");
    struct stat before {};
    ASSERT_EQ(stat(null.c_str(), &before), 0);
    ASSERT_TRUE(S_ISCHR(before.st_mode));
    for (const char* option : {"--png", "--gif", "--raw", "--rgb", "--text"})
        for (const std::string& path : {null.string(), std::string("to-null")}) {
            SCOPED_TRACE(std::string(option) + " " + path);
            const ToolResult r =
                run("--clock 12:00:00.00 --frames 3 " + std::string(option) + " '" + path + "'");
            EXPECT_EQ(r.status, 0) << r.err;
            struct stat after {};
            // A file renamed over the device would no longer be a character device, and a
            // different device would have another number.
            ASSERT_EQ(stat(null.c_str(), &after), 0);
            ASSERT_TRUE(S_ISCHR(after.st_mode));
            ASSERT_EQ(after.st_rdev, before.st_rdev);
            EXPECT_TRUE(fs::is_symlink(dir / "to-null"));
            // Looks beside the device itself, which is /dev when the fallback is in use, for
            // temporary files left over.
            for (const auto& entry : fs::directory_iterator(null.parent_path()))
                EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos)
                    << entry.path();
        }
}

TEST_F(CaptureTool, APipesReaderGetsWhatAFileWouldHold) {
    for (const char* option : {"--text", "--raw", "--rgb", "--gif", "--png"}) {
        SCOPED_TRACE(option);
        const std::string args = "--clock 12:00:00.00 --frames 3 " + std::string(option) + " ";
        ASSERT_EQ(run(args + "file.out").status, 0);
        const std::string expected = read_file(dir / "file.out");
        fs::remove(dir / "file.out");
        ASSERT_FALSE(expected.empty());

        FifoReader pipe(dir / "pipe");
        // Reading must begin before run(), which returns only when the tool has exited: an output
        // larger than the pipe would otherwise block the tool for good.
        pipe.start();
        const ToolResult r = run(args + "pipe");
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string& received = pipe.finish();
        // Compared as a bool so that a failure prints two sizes and not the binary contents.
        EXPECT_TRUE(received == expected)
            << received.size() << " bytes, " << expected.size() << " expected";
        EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
        EXPECT_EQ(files(), std::vector<std::string>{"pipe"});
        // The next round makes a pipe of the same name, and mkfifo fails if the name is taken.
        fs::remove(dir / "pipe");
    }
    FifoReader pipe(dir / "pipe");
    pipe.start();
    ASSERT_EQ(run("--clock 12:00:00.00 --frames 3 --text pipe").status, 0);
    // The first row has 16 characters and the line end is the 17th.
    EXPECT_EQ(pipe.finish().substr(0, 17), "Coded by Orvalix\n");
}

TEST_F(CaptureTool, AReaderThatLeavesEarlyFailsTheRunAndLeavesNoFile) {
    // head takes one frame's first bytes of a hundred and goes.
    const std::string command = "cd '" + dir.string() +
                                "' && '" STARFIELD_CAPTURE_PATH
                                "' --clock 12:00:00.00 --frames 100 --rgb - --raw out.raw "
                                "--png out.png 2>.stderr | head -c 1000 >/dev/null";
    // A pipeline's status is that of its last command, so this 0 is head's. The tool's failure is
    // seen in its message and in the missing files. Its 100 frames are 19200000 bytes, far more
    // than a pipe holds, so it is still writing when head leaves.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string err = read_file(dir / ".stderr");
    EXPECT_NE(err.find("cannot write '-': Broken pipe"), std::string::npos) << err;
    EXPECT_EQ(files(), std::vector<std::string>{".stderr"});
}

TEST_F(CaptureTool, LinksAreFollowedToTheFileThatTakesTheOutput) {
    const std::string text = run("--clock 12:00:00.00 --frames 3 --text -").out;
    ASSERT_FALSE(text.empty());
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // link, what it holds
        std::string output;                                      // given to --text
        std::string target;                                      // where the text lands
        bool target_exists;
    };
    const Case cases[] = {
        {"a link to a file", {{"link.txt", "real.txt"}}, "link.txt", "real.txt", true},
        {"a dangling link", {{"link.txt", "real.txt"}}, "link.txt", "real.txt", false},
        {"a chain", {{"a", "b"}, {"b", "sub/real.txt"}}, "a", "sub/real.txt", true},
        {"relative to the link's folder",
         {{"sub/link", "../real.txt"}},
         "sub/link",
         "real.txt",
         true},
        {"an absolute link",
         {{"link", (dir / "sub/real.txt").string()}},
         "link",
         "sub/real.txt",
         false},
        {"into a linked folder", {{"folder", "sub"}}, "folder/real.txt", "sub/real.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from an empty folder, because several use the same names for links and
        // targets.
        fs::remove_all(dir);
        fs::create_directories(dir / "sub");
        if (c.target_exists) std::ofstream(dir / c.target) << "the old text\n";
        // The text is stored in the link as given, and a relative one counts from the link's own
        // folder: sub/link holding ../real.txt leads to real.txt at the top.
        for (const auto& [link, points_to] : c.links) fs::create_symlink(points_to, dir / link);

        const ToolResult r = run("--clock 12:00:00.00 --frames 3 --text " + c.output);
        EXPECT_EQ(r.status, 0) << r.err;
        for (const auto& [link, points_to] : c.links) {
            ASSERT_TRUE(fs::is_symlink(dir / link)) << link;
            EXPECT_EQ(fs::read_symlink(dir / link), points_to);
        }
        // The text must have gone through the link into an ordinary file, replacing the old text
        // completely.
        EXPECT_FALSE(fs::is_symlink(dir / c.target));
        EXPECT_EQ(read_file(dir / c.target), text);
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            EXPECT_EQ(entry.path().string().find(".partial-"), std::string::npos) << entry.path();
    }

    // A loop leads nowhere: nothing is written and the links are left alone.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::create_symlink("b", dir / "a");
    fs::create_symlink("a", dir / "b");
    const ToolResult r = run("--clock 12:00:00.00 --frames 3 --text a");
    EXPECT_EQ(r.status, 1);
    // The reason after the colon is the system's wording, so it is not compared.
    EXPECT_NE(r.err.find("cannot write 'a': "), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "a"));
    EXPECT_TRUE(fs::is_symlink(dir / "b"));
    EXPECT_EQ(files().size(), 2u);
}

TEST_F(CaptureTool, AnyOneOutputMayBeStandardOutput) {
    for (const char* option : {"--png", "--gif", "--raw", "--rgb", "--text"}) {
        SCOPED_TRACE(option);
        const std::string args = "--clock 12:00:00.00 --frames 3 " + std::string(option) + " ";
        ASSERT_EQ(run(args + "file.out").status, 0);
        const std::string expected = read_file(dir / "file.out");
        fs::remove(dir / "file.out");
        // With another output beside it, in a file.
        const std::string other = option == std::string("--text") ? "--raw" : "--text";
        // Standard output must carry the one output alone, byte for byte, even while another is
        // written to a file.
        const ToolResult r = run(args + "- " + other + " other.out");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out == expected)
            << r.out.size() << " bytes, " << expected.size() << " expected";
        EXPECT_TRUE(fs::is_regular_file(dir / "other.out"));
        fs::remove(dir / "other.out");
    }
}

TEST_F(CaptureTool, TwoOutputsOnStandardOutputAreAUsageError) {
    struct Case {
        const char* args;
        const char* first;
        const char* second;
    };
    // The first ten are all the pairs of the five options. The message names them in the order
    // png, gif, raw, rgb, text, and with three on standard output it names the first two.
    const Case cases[] = {
        {"--png - --gif -", "--png", "--gif"},
        {"--png - --raw -", "--png", "--raw"},
        {"--png - --rgb -", "--png", "--rgb"},
        {"--png - --text -", "--png", "--text"},
        {"--gif - --raw -", "--gif", "--raw"},
        {"--gif - --rgb -", "--gif", "--rgb"},
        {"--gif - --text -", "--gif", "--text"},
        {"--raw - --rgb -", "--raw", "--rgb"},
        {"--raw - --text -", "--raw", "--text"},
        {"--rgb - --text -", "--rgb", "--text"},
        // The order on the command line does not matter; a third changes nothing.
        {"--text - --rgb -", "--rgb", "--text"},
        {"--rgb - --png out.png --gif - --text -", "--gif", "--rgb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolResult r = run(std::string("--clock 12:00:00.00 --frames 3 ") + c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(std::string(c.first) + " and " + c.second +
                             " both write to standard output ('-'); give a file to one of them"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
        // Covers out.png of the last case too: the mistake must be found before an output is left
        // on disk.
        EXPECT_TRUE(files().empty());
    }
}

TEST_F(CaptureTool, ALongRunShowsItsProgressOnATerminalOnly) {
    // The tool built with its progress line's clock stepped 10 ms a frame:
    // 1000 frames are ten seconds of that clock however fast the machine
    // is, the line appearing after one.
    const std::string tool = STARFIELD_CAPTURE_STEPPED_CLOCK_PATH;
    const uint64_t frames = 1000;
    const std::string run_args = "--clock 12:00:00.00 --frames " + std::to_string(frames) + " ";
    // On Linux 1:7 is the full device, where writes fail for lack of space.
    const std::string full = character_device(dir, "full", 1, 7, "/dev/full").string();

    struct Case {
        std::string output;
        int status;
        std::string last_line;
    };
    const Case cases[] = {
        {"--text out.txt", 0, "starfield-capture: the demo's exit code: 0"},
        // The text is written after the run, into a device that is always full.
        {"--text " + full, 1,
         "starfield-capture: cannot write '" + full + "': No space left on device"},
    };
    // A progress line: "frame F of N, R frames/s, T s left", then erase to
    // the line's end. Its frame, or 0 for anything else.
    const auto progress_frame = [frames](const std::string& line) -> uint64_t {
        unsigned long long frame = 0, total = 0, left = 0;
        double rate = 0;
        // %n stores how many characters were read and is not counted in sscanf's result. If the
        // words after the last number differ, the result is still 4 but this stays 0, and the
        // comparison with the erase sequence then fails.
        int end = 0;
        if (std::sscanf(line.c_str(),
                        "starfield-capture: frame %llu of %llu, %lf frames/s, %llu s left%n",
                        &frame, &total, &rate, &left, &end) != 4 ||
            total != frames ||
            line.compare(static_cast<size_t>(end), std::string::npos, "\x1b[K") != 0)
            return 0;
        return frame;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const ToolResult r = run_on_terminal(run_args + c.output, tool);
        EXPECT_EQ(r.status, c.status) << r.err;
        uint64_t lines = 0, last_frame = 0;
        // Cuts the output at its carriage returns. After the last one `next` is npos, and substr
        // stops at the end of the string.
        for (size_t at = r.err.find('\r'); at != std::string::npos;) {
            const size_t next = r.err.find('\r', at + 1);
            const uint64_t frame = progress_frame(r.err.substr(at + 1, next - at - 1));
            at = next;
            // Not a progress line, for example the sequence that clears it.
            if (frame == 0) continue;
            EXPECT_GT(frame, last_frame);
            EXPECT_LE(frame, frames);
            last_frame = frame;
            ++lines;
        }
        EXPECT_GE(lines, 1u) << r.err;
        // Taken away before the last line, which starts on a clean line.
        const size_t cleared = r.err.rfind("\r\x1b[K");
        ASSERT_NE(cleared, std::string::npos) << r.err;
        // The clearing sequence is four characters long. The terminal turns the tool's line end
        // into "\r\n".
        EXPECT_EQ(r.err.substr(cleared + 4), c.last_line + "\r\n");
    }

    // The same build and the same 1000 frames, but with standard error in a file: no progress line
    // may appear.
    const ToolResult r = run(run_args + "--text out.txt", tool);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "starfield-capture: the demo's exit code: 0\n");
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
        // Only the beginning is compared; an output shorter than expected gives a shorter substr
        // and fails without an exception.
        EXPECT_EQ(r.out.substr(0, c.out_starts.size()), c.out_starts);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(files().empty());
    }
}
