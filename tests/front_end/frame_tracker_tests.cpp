/*
 * Follows one tracker through a screen's life: changed() compares a frame and its palette with the
 * last ones committed, commit() replaces that record and forget() discards it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "front_end/frame_tracker.h"

namespace {

TEST(FrameTracker, AFrameCountsAsShownOnlyOnceCommitted) {
    std::vector<uint8_t> window(front_end::FrameTracker::PIXELS, 0);
    pc::DacPalette dac = pc::default_vga_palette();
    front_end::FrameTracker tracker;
    EXPECT_TRUE(tracker.nothing_shown());
    EXPECT_TRUE(tracker.changed(window.data(), dac)) << "nothing shown yet";

    // A frame that was not sent (its encoding failed) is still to be drawn.
    EXPECT_TRUE(tracker.changed(window.data(), dac));
    tracker.commit(window.data(), dac);
    EXPECT_FALSE(tracker.nothing_shown());
    EXPECT_FALSE(tracker.changed(window.data(), dac));

    window.back() = 7;  // the last visible pixel
    EXPECT_TRUE(tracker.changed(window.data(), dac));
    EXPECT_FALSE(tracker.palette_changed(dac));
    tracker.commit(window.data(), dac);
    EXPECT_EQ(tracker.shown_window()[window.size() - 1], 7);

    // No pixel uses colour 255 here, yet a palette change counts all the same.
    dac[255].red = 1;
    EXPECT_TRUE(tracker.palette_changed(dac));
    EXPECT_TRUE(tracker.changed(window.data(), dac));
    tracker.commit(window.data(), dac);

    // The window and palette were just committed, so only the lost record can make changed() true
    // again.
    tracker.forget();
    EXPECT_TRUE(tracker.nothing_shown());
    EXPECT_TRUE(tracker.changed(window.data(), dac)) << "a screen that lost its picture";
}

}  // namespace
