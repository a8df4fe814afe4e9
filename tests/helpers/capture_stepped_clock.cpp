// starfield-capture whose progress line reads a stepped clock: each reading
// is STEP later than the one before, one a frame, so that a run of a few
// hundred frames is long enough to show the line however fast the machine
// is. Built for the tests only; the tool users run reads the real clock.
#include <chrono>

#include "capture/capture_tool.h"

namespace {

constexpr std::chrono::milliseconds STEP{10};

}  // namespace

int main(int argc, char** argv) {
    return capture::capture_main(argc, argv,
                                 [now = std::chrono::steady_clock::time_point{}]() mutable {
                                     now += STEP;
                                     return now;
                                 });
}
