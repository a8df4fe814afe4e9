#include "frame_scheduler.h"

namespace front_end {

namespace {

// Behind by more than this, the machine gives up catching up: the frames
// missed are gone rather than drawn in a burst.
constexpr double MAX_LAG_S = 0.1;
constexpr double ASSUMED_DISPLAY_HZ = 60.0;
// A refresh that comes a little early (timer jitter) still counts.
constexpr double SHOW_TOLERANCE = 0.1;

}  // namespace

FrameScheduler::FrameScheduler(double frames_per_second, double display_hz, double start_s)
    : frame_period_s_(frames_per_second > 0 ? 1.0 / frames_per_second : 0.0),
      display_period_s_(1.0 / (display_hz > 0 ? display_hz : ASSUMED_DISPLAY_HZ)),
      next_frame_s_(start_s),
      next_show_s_(start_s) {}

FrameScheduler::Decision FrameScheduler::frame_done(double now_s) {
    Decision d{false, now_s};
    if (now_s >= next_show_s_ - SHOW_TOLERANCE * display_period_s_) {
        d.show = true;
        next_show_s_ += display_period_s_;
        if (next_show_s_ < now_s) next_show_s_ = now_s + display_period_s_;
    }
    if (frame_period_s_ > 0) {
        next_frame_s_ += frame_period_s_;
        if (next_frame_s_ < now_s - MAX_LAG_S) next_frame_s_ = now_s;
        d.resume_at = next_frame_s_ > now_s ? next_frame_s_ : now_s;
    }
    return d;
}

}  // namespace front_end
