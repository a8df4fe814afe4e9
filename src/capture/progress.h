// starfield-capture's progress line: how far a long run has come, shown on
// stderr when it is a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace capture {

// Where the progress line reads the time: std::chrono::steady_clock::now for
// the tool; a test may step it instead, so that any run is long enough.
using Clock = std::function<std::chrono::steady_clock::time_point()>;

// A progress line on stderr when it is a terminal, for runs long enough to
// need one: frames done, frames per second and time left, redrawn a few times
// a second. clear() takes it away, as does the destructor; call it before
// anything else is written to stderr.
class Progress {
  public:
    static constexpr std::chrono::milliseconds FIRST_AFTER{1000};
    static constexpr std::chrono::milliseconds REDRAWN_EVERY{250};

    // `total` frames in all; `clock` is read once here, when the run starts,
    // and once per update().
    Progress(uint32_t total, Clock clock);
    ~Progress() { clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // `frame` frames of the total are done.
    void update(uint32_t frame);
    void clear();

  private:
    uint32_t total_;
    Clock clock_;
    bool shown_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point next_;
};

}  // namespace capture
