// The capture tool's outputs: files that appear only when complete, and the
// PNG, GIF, raw and rgb formats.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "emulated_pc/host/machine.h"

struct st_gif;  // the GIF encoder's handle

namespace capture {

// A failure to write an output, with a message for the user.
struct OutputError {
    std::string message;
};

// An output file. A regular file, or a name that does not exist yet, is
// written under a temporary name beside it and put in place by commit_all()
// together with the run's other outputs, so that a failed run leaves nothing
// half-written. A symbolic link is followed, all the way, to the file it
// names (made if missing), and that file is the one replaced: the link stays
// a link. Anything else that exists - a device, a named pipe, or standard
// output, "-" - is written where it is and cannot be taken back; opening a
// named pipe waits for its reader.
class OutputFile {
  public:
    // Throws OutputError naming `path` when it cannot be opened.
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* stream() const { return stream_; }
    // The name the output was given, for messages.
    const std::string& path() const { return path_; }
    void write(const void* data, size_t bytes);

  private:
    friend void commit_all(const std::vector<OutputFile*>& files);
    // Writes out what is buffered and closes the file (standard output is
    // only flushed). Throws OutputError.
    void close();
    // The closed file under its name; false, with errno, when it cannot be.
    bool put_in_place();

    std::string path_;
    // Where the file is renamed to, and its name until then; both empty for
    // an output written in place.
    std::string final_path_;
    std::string temporary_path_;
    std::FILE* stream_ = nullptr;
    bool in_place_ = false;
};

// Puts every file (nulls are skipped) in place under its name, or none: all
// are closed first, so a write error leaves nothing; if one cannot be
// renamed into place, those already in place are removed again. A file that
// an output replaced is gone either way, as with any rename. Outputs written
// in place cannot be taken back. Throws OutputError naming the file that
// failed.
void commit_all(const std::vector<OutputFile*>& files);

// Decides how long each GIF frame is shown. The demo shows a frame every
// 1 / frames_per_second seconds, but GIF delays are whole hundredths and
// players treat delays below 2 as "as fast as you like"; so a frame that
// would be shown for less than 2/100 s is dropped in favour of the next one,
// and every delay is measured from the demo's clock, so the total never
// drifts by more than 1/100 s.
class GifPacer {
  public:
    static constexpr uint16_t MIN_DELAY_CS = 2;

    explicit GifPacer(double frames_per_second) : frames_per_second_(frames_per_second) {}

    // Frame `index` (0 for the first captured frame) has arrived. Returns
    // the delay for the frame before it, which is then to be written, or 0
    // when that frame is dropped for this one.
    uint16_t arrive(uint64_t index);
    // The delay of the last frame when `count` frames were captured.
    uint16_t finish(uint64_t count);

  private:
    uint64_t centiseconds_at(uint64_t index) const;
    double frames_per_second_;
    uint64_t shown_until_cs_ = 0;
};

// Writes every frame it is given as a looping GIF with the exact palette,
// storing only the rectangle that changed.
class GifWriter {
  public:
    GifWriter(const std::string& path, double frames_per_second);
    ~GifWriter();
    void add_frame(const uint8_t* window, const pc::DacPalette& dac);
    // Writes the last frame and the end of the GIF; commit_all() puts the
    // file in place.
    void finish();
    OutputFile& file() { return file_; }

  private:
    void write_pending(uint16_t delay_cs);
    OutputFile file_;
    GifPacer pacer_;
    ::st_gif* gif_ = nullptr;
    std::vector<uint8_t> pending_;
    uint64_t frames_ = 0;
};

// The window's visible frame as indexed PNG with the DAC's colours.
// `block_width` x `block_height` output pixels per screen pixel; the pHYs
// chunk gives the shape that makes the picture 4:3.
void write_png(OutputFile& file, const uint8_t* window, const pc::DacPalette& dac, int block_width,
               int block_height);

// 65,536 window bytes, then 256 x (red, green, blue) 6-bit DAC levels.
void write_raw(OutputFile& file, const uint8_t* window, const pc::DacPalette& dac);

// One frame as 320 x 200 rgb24.
void write_rgb_frame(OutputFile& file, const uint8_t* window, const pc::DacPalette& dac);

// The text screen, a line per row, trailing blanks trimmed.
void write_text(OutputFile& file, const pc::Machine& machine);

}  // namespace capture
