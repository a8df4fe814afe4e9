/*
 * Writes the captured frames and the text screen in their several formats, so that a failed run
 * leaves no half-written file under the name asked for. An OutputFile collects its bytes in a
 * temporary file beside the target, or passes them straight on to standard output, a device or a
 * pipe. The writers go through it, and the GIF writer holds each picture back until its display
 * time is known. At the end the files are closed and then renamed together. Errors travel as
 * OutputError, and destructors remove what was not put in place.
 */
#include "outputs.h"

#include <cgif.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "front_end/png_image.h"
#include "front_end/rgb.h"
#include "platform/platform.h"

namespace capture {

namespace {

namespace fs = std::filesystem;

// As many links as the system follows in one path before it gives up.
constexpr int MAX_LINKS_FOLLOWED = 40;

[[noreturn]] void fail(const std::string& path, const std::string& what) {
    throw OutputError{"cannot write '" + path + "': " + what};
}

// The name `path` leads to once links are followed, its own last part
// included, link after link: for a dangling link, the missing name it holds.
std::string follow_links(const std::string& path) {
    // A chain of 40 links is followed to its end; a 41st, or a loop, ends in the ELOOP message. An
    // absolute target replaces the whole name when joined: out/last.png holding /tmp/a.png gives
    // /tmp/a.png, while one holding a.png gives out/a.png.
    fs::path name = path;
    for (int followed = 0; followed <= MAX_LINKS_FOLLOWED; ++followed) {
        std::error_code error;
        // A name that cannot be looked at is left to the open that follows,
        // which says why.
        if (!fs::is_symlink(fs::symlink_status(name, error))) return name.string();
        const fs::path held = fs::read_symlink(name, error);
        if (error) fail(path, error.message());
        // A relative link is relative to the folder the link is in.
        name = name.parent_path() / held;
    }
    fail(path, std::strerror(ELOOP));
}

// Three bytes per DAC entry, red first, so the colour of index i starts at 3 * i.
std::vector<uint8_t> rgb_palette(const pc::DacPalette& dac) {
    std::vector<uint8_t> rgb;
    for (const pc::DacColor& c : dac)
        for (uint8_t level : {c.red, c.green, c.blue}) rgb.push_back(pc::dac_level_to_8bit(level));
    return rgb;
}

}  // namespace

// For standard output and for devices or pipes temporary_path_ stays empty, which tells the other
// methods that there is nothing to rename or remove.
OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    if (path_ == "-") {
        stream_ = stdout;
        return;
    }
    const std::string target = follow_links(path_);
    struct stat status {};
    // A name that does not exist yet fails stat and goes on to the temporary file. A folder is
    // taken in here and refused by the open.
    if (stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        // A device or a pipe is not ours to replace: the output goes into it.
        const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) fail(path_, std::strerror(errno));
        stream_ = fdopen(fd, "wb");
        if (stream_ == nullptr) {
            // close() may change errno, so the reason is kept first.
            const int error = errno;
            ::close(fd);
            fail(path_, std::strerror(error));
        }
        return;
    }
    final_path_ = target;
    // In the target's own folder, because rename cannot move a file to another file system.
    // mkstemp writes the name it chose over the X's, so the string then holds the real name.
    temporary_path_ = target + ".partial-XXXXXX";
    const int fd = mkstemp(temporary_path_.data());
    if (fd < 0) fail(path_, std::strerror(errno));
    // mkstemp makes the file private; give it the permissions any new file
    // of this user would get.
    const mode_t mask = umask(0);
    // The mask can be read only by setting it, so it is put back at once. With a mask of 022 the
    // file gets 0666 & ~022 = 0644.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    stream_ = fdopen(fd, "wb");
    if (stream_ == nullptr) {
        const int error = errno;
        ::close(fd);
        // A constructor that throws gets no destructor call, so the temporary file has to be
        // removed here.
        unlink(temporary_path_.c_str());
        fail(path_, std::strerror(error));
    }
}

// Reached with the stream still open only when close() was not called; errors no longer matter
// then, as a temporary file not put in place is deleted.
OutputFile::~OutputFile() {
    if (stream_ != nullptr && stream_ != stdout) std::fclose(stream_);
    if (!temporary_path_.empty() && !in_place_) unlink(temporary_path_.c_str());
}

void OutputFile::write(const void* data, size_t bytes) {
    if (std::fwrite(data, 1, bytes, stream_) != bytes) fail(path_, std::strerror(errno));
}

// Writes are buffered, so a full disk may show only at this point. stream_ is cleared before
// fclose because the stream is gone even when that fails, and the destructor must not close it
// again.
void OutputFile::close() {
    if (stream_ == stdout) {
        if (std::fflush(stdout) != 0) fail(path_, std::strerror(errno));
        return;
    }
    std::FILE* stream = stream_;
    stream_ = nullptr;
    if (std::fclose(stream) != 0) fail(path_, std::strerror(errno));
}

// On failure errno holds rename's reason, which commit_all() reads straight afterwards.
bool OutputFile::put_in_place() {
    if (temporary_path_.empty()) return true;
    in_place_ = std::rename(temporary_path_.c_str(), final_path_.c_str()) == 0;
    return in_place_;
}

// Null entries are outputs not asked for. Every file is closed before the first rename, so a late
// write error stops the commit while no name has been touched.
void commit_all(const std::vector<OutputFile*>& files) {
    for (OutputFile* file : files)
        if (file) file->close();
    for (OutputFile* file : files) {
        if (file == nullptr || file->put_in_place()) continue;
        // Kept before the removals below, which may change errno.
        const int error = errno;
        for (OutputFile* placed : files)
            if (placed && placed->in_place_ && !placed->temporary_path_.empty())
                unlink(placed->final_path_.c_str());
        fail(file->path_, std::strerror(error));
    }
}

// Counted from frame 0 each time, not summed from rounded delays, so rounding errors do not add
// up. At 70 frames a second, frames 1, 2 and 3 fall at 1, 3 and 4 cs, and frame 7 at exactly 10.
uint64_t GifPacer::centiseconds_at(uint64_t index) const {
    return static_cast<uint64_t>(
        std::llround(static_cast<double>(index) * 100.0 / frames_per_second_));
}

// Returns how long the held picture was shown, or 0 when the new one is to replace it unwritten.
// Were MIN_DELAY_CS 2 and the last picture written up to 3 cs, a frame at 4 would give 0 and one
// at 6 would give 3. shown_until_cs_ moves only when a delay is returned, so skipped time goes to
// the next delay.
uint16_t GifPacer::arrive(uint64_t index) {
    const uint64_t now = centiseconds_at(index);
    if (index == 0 || now - shown_until_cs_ < MIN_DELAY_CS) return 0;
    const auto delay = static_cast<uint16_t>(now - shown_until_cs_);
    shown_until_cs_ = now;
    return delay;
}

// `count` is one past the last index, so the last picture stays until the next frame would have
// come, and never less than the minimum.
uint16_t GifPacer::finish(uint64_t count) {
    const uint64_t end = centiseconds_at(count);
    const uint64_t delay = end - shown_until_cs_;
    return static_cast<uint16_t>(delay < MIN_DELAY_CS ? MIN_DELAY_CS : delay);
}

GifWriter::GifWriter(const std::string& path, double frames_per_second)
    : file_(path), pacer_(frames_per_second), pending_(vga::SCREEN_WIDTH * vga::SCREEN_HEIGHT) {}

// gif_ is still set only if finish() did not get to close it. file_ outlives this body, so the
// encoder can still write through its callback.
GifWriter::~GifWriter() {
    if (gif_ != nullptr) cgif_close(gif_);
}

// The difference window lets the encoder store only the rectangle that changed since the picture
// before.
void GifWriter::write_pending(uint16_t delay_cs) {
    CGIF_FrameConfig frame{};
    frame.pImageData = pending_.data();
    frame.delay = delay_cs;
    frame.genFlags = CGIF_FRAME_GEN_USE_DIFF_WINDOW;
    if (cgif_addframe(gif_, &frame) != CGIF_OK) fail(file_.path(), "error writing GIF data");
}

void GifWriter::add_frame(const uint8_t* window, const pc::DacPalette& dac) {
    if (gif_ == nullptr) {
        // The palette is loaded before the first frame and never changes.
        std::vector<uint8_t> palette = rgb_palette(dac);
        CGIF_Config config{};
        config.pGlobalPalette = palette.data();
        config.numGlobalPaletteEntries = 256;
        config.attrFlags = CGIF_ATTR_IS_ANIMATED;
        config.numLoops = CGIF_INFINITE_LOOP;
        config.width = vga::SCREEN_WIDTH;
        config.height = vga::SCREEN_HEIGHT;
        // The encoder keeps this pointer, so the writer must stay at the same address while gif_
        // is open.
        config.pContext = this;
        // Reports failure by its result instead of using file_.write(), whose exception would have
        // to pass through the C library.
        config.pWriteFn = [](void* context, const uint8_t* data, size_t bytes) {
            std::FILE* stream = static_cast<GifWriter*>(context)->file_.stream();
            return std::fwrite(data, 1, bytes, stream) == bytes ? 0 : -1;
        };
        gif_ = cgif_newgif(&config);
        if (gif_ == nullptr) throw OutputError{"cannot start the GIF encoder"};
    }
    // A GIF picture carries its own delay, known only when its successor arrives. The held one
    // must therefore be written before the copy below overwrites it.
    if (const uint16_t delay = pacer_.arrive(frames_)) write_pending(delay);
    std::memcpy(pending_.data(), window, pending_.size());
    ++frames_;
}

// Writes the picture still held, then the end of the GIF. gif_ is cleared before the result is
// looked at, so the destructor does not close it twice. The file itself still has to go through
// commit_all().
void GifWriter::finish() {
    if (frames_ > 0) write_pending(pacer_.finish(frames_));
    const int result = gif_ != nullptr ? cgif_close(gif_) : CGIF_OK;
    gif_ = nullptr;
    if (result != CGIF_OK) fail(file_.path(), "error writing GIF data");
}

void write_png(OutputFile& file, const uint8_t* window, const pc::DacPalette& dac, int block_width,
               int block_height) {
    // The encoder learns of a failed write through the callback's false; the error is kept here
    // and thrown again after it returns, so the message gives the write's own reason.
    std::optional<OutputError> error;
    const bool done =
        front_end::encode_png(window, dac, block_width, block_height, front_end::PngEffort::small,
                              [&](const uint8_t* data, size_t bytes) {
                                  try {
                                      file.write(data, bytes);
                                      return true;
                                  } catch (const OutputError& e) {
                                      error = e;
                                      return false;
                                  }
                              });
    if (error) throw *error;
    if (!done) fail(file.path(), "error writing PNG data");
}

// 65,536 window bytes and then 256 x 3 levels, 66,304 in all. The levels go out as the DAC holds
// them, not widened to 8 bits as in the other formats.
void write_raw(OutputFile& file, const uint8_t* window, const pc::DacPalette& dac) {
    file.write(window, pc::VIDEO_MEMORY_BYTES);
    for (const pc::DacColor& c : dac) {
        const uint8_t levels[3] = {c.red, c.green, c.blue};
        file.write(levels, sizeof levels);
    }
}

void write_text(OutputFile& file, const pc::Machine& machine) {
    for (int row = 0; row < machine.text_rows; ++row) {
        const std::string line = machine.text_row(row) + "\n";
        file.write(line.data(), line.size());
    }
}

// The frame is built whole, 320 * 200 * 3 = 192,000 bytes, and written in one call. A pixel of
// index 5 copies palette bytes 15 to 17.
void write_rgb_frame(OutputFile& file, const uint8_t* window, const pc::DacPalette& dac) {
    uint8_t rgb[vga::SCREEN_WIDTH * vga::SCREEN_HEIGHT * 3];
    const std::vector<uint8_t> palette = rgb_palette(dac);
    for (int i = 0; i < vga::SCREEN_WIDTH * vga::SCREEN_HEIGHT; ++i)
        std::memcpy(&rgb[i * 3], &palette[window[i] * 3u], 3);
    file.write(rgb, sizeof rgb);
}

}  // namespace capture
