// Paces the emulated machine: the demo never waits, so the machine runs it
// at a set number of frames per second, and shows frames no faster than the
// display refreshes. Times are seconds on a monotonic clock. Freestanding:
// the desktop's loop and the UEFI applications pace the machine with it.
#pragma once

namespace front_end {

class FrameScheduler {
  public:
    // frames_per_second 0 runs as fast as the host goes; display_hz 0 when
    // the display's rate is unknown (60 is assumed).
    FrameScheduler(double frames_per_second, double display_hz, double start_s);

    struct Decision {
        bool show;         // present this frame
        double resume_at;  // when the next frame may start (now: at once)
    };
    // A frame has just been drawn at `now_s`.
    Decision frame_done(double now_s);

  private:
    double frame_period_s_;
    double display_period_s_;
    double next_frame_s_;
    double next_show_s_;
};

}  // namespace front_end
