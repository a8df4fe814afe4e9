/*
 * Pins the demo's random generator to known numbers, 32-bit states and clock seeds. The state
 * outlives a call, so each test sets or seeds it before it draws or reads.
 */
#include <gtest/gtest.h>

#include "demo/program.h"
#include "helpers/machine_fixture.h"
#include "platform/platform.h"

TEST(Random, SequenceFromStateZero) {
    // From state 0 the next states are 1 and 134775814. A draw scales the state to the bound:
    // 134775814 * 100 / 2^32 is 3.1, hence 3.
    set_random_state(0);
    for (uint16_t expected : {0, 3, 86, 20}) EXPECT_EQ(random_below(100), expected);
}

TEST(Random, StateStepsAsTheLinearCongruence) {
    // States after steps 1, 2, 3 and 1000 from 0, worked out apart from this
    // code with arbitrary-precision arithmetic.
    struct Case {
        int step;
        uint32_t state;
    };
    const Case cases[] = {{1, 1u}, {2, 134775814u}, {3, 3698175007u}, {1000, 1995684248u}};
    set_random_state(0);
    int step = 0;
    for (const Case& c : cases) {
        // `step` carries over from case to case, so the cases must stay in ascending order.
        while (step < c.step) {
            random_below(7);
            ++step;
        }
        EXPECT_EQ(random_state(), c.state) << "step " << c.step;
    }
}

TEST(Random, StaysBelowItsBound) {
    set_random_state(0xDEADBEEF);
    for (uint16_t n : {1, 2, 100, 900, 65535}) {
        for (int i = 0; i < 1000; ++i) ASSERT_LT(random_below(n), n) << "n = " << n;
    }
}

TEST_F(MachineTest, ClockSeedsSecondsHundredthsHoursMinutes) {
    struct Case {
        TimeOfDay clock;
        uint32_t state;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, 0u},
        {{12, 34, 56, 78}, 944639010u},  // 56 * 2^24 + 78 * 2^16 + 12 * 2^8 + 34
        {{23, 59, 59, 99}, 996349755u},
        {{1, 0, 0, 0}, 256u},
        {{0, 0, 0, 1}, 65536u},
    };
    for (const Case& c : cases) {
        // The clock must be set before the seeding reads it.
        m.fixed_clock = c.clock;
        seed_random_from_clock();
        EXPECT_EQ(random_state(), c.state)
            << int{c.clock.hours} << ':' << int{c.clock.minutes} << ':' << int{c.clock.seconds}
            << '.' << int{c.clock.hundredths};
    }
}
