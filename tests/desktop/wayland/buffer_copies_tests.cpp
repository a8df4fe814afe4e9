// The window's buffers on Wayland: whichever buffer is shown, however long
// the compositor held it, it shows the picture, and the damage sent covers
// all that changed since the last commit.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "desktop/wayland/buffer_copies.h"

namespace desktop {
namespace {

constexpr int WIDTH = 40, HEIGHT = 30;

struct Case {
    const char* what;
    size_t buffers;
    // How many commits the compositor holds a buffer for (it releases the
    // one before the newest, or older ones too).
    int held_commits;
};

class Compositor {
  public:
    std::vector<uint32_t> screen = std::vector<uint32_t>(WIDTH * HEIGHT, 0xDEADBEEF);
    // Takes what the damage names from the buffer committed.
    void commit(const BufferCopies& copies, const std::vector<uint32_t>& buffer) {
        const auto take = [&](const Rect& r) {
            for (int y = r.y; y < r.y + r.height; ++y)
                for (int x = r.x; x < r.x + r.width; ++x)
                    screen[y * WIDTH + x] = buffer[y * WIDTH + x];
        };
        if (copies.damage_all())
            take({0, 0, WIDTH, HEIGHT});
        else
            for (const Rect& r : copies.damage()) take(r);
    }
};

TEST(BufferCopies, EveryBufferShownAndTheScreenMatchThePicture) {
    const Case cases[] = {
        {"one buffer, released at once", 1, 0},
        {"two, the last one held", 2, 1},
        {"three, the last two held", 3, 2},
        {"three, released at random", 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 random(7);
        std::vector<uint32_t> picture(WIDTH * HEIGHT, 0);
        std::vector<std::vector<uint32_t>> buffers(c.buffers,
                                                   std::vector<uint32_t>(WIDTH * HEIGHT, 0x55));
        std::vector<int> held_until(c.buffers, -1);
        BufferCopies copies;
        copies.reset(WIDTH, HEIGHT);
        size_t made = 0;
        Compositor compositor;
        for (int frame = 0; frame < 200; ++frame) {
            SCOPED_TRACE(frame);
            // A few rectangles of the picture change, and are said to.
            std::vector<Rect> changed;
            const int count = static_cast<int>(random() % 4);
            for (int k = 0; k < count; ++k) {
                Rect r{static_cast<int>(random() % WIDTH), static_cast<int>(random() % HEIGHT), 0,
                       0};
                r.width = 1 + static_cast<int>(random() % (WIDTH - r.x));
                r.height = 1 + static_cast<int>(random() % (HEIGHT - r.y));
                for (int y = r.y; y < r.y + r.height; ++y)
                    for (int x = r.x; x < r.x + r.width; ++x)
                        picture[y * WIDTH + x] = static_cast<uint32_t>(random());
                changed.push_back(r);
            }
            copies.picture_changed(changed);
            // The first buffer the compositor does not hold, else a new one.
            size_t index = 0;
            while (index < made && held_until[index] > frame) ++index;
            if (index == made) {
                if (made == c.buffers) continue;  // all held: shown at a later frame
                ASSERT_EQ(copies.add_buffer(buffers[made].data()), made);
                ++made;
            }
            copies.bring_up_to_date(index, picture.data(), WIDTH);
            ASSERT_EQ(buffers[index], picture) << "buffer " << index;
            compositor.commit(copies, buffers[index]);
            copies.damage_sent();
            ASSERT_EQ(compositor.screen, picture);
            const int held =
                c.held_commits >= 0 ? c.held_commits : static_cast<int>(random() % c.buffers);
            held_until[index] = frame + 1 + held;
        }
    }
}

TEST(BufferCopies, ANewSizeForgetsTheBuffersAndDamagesAll) {
    BufferCopies copies;
    copies.reset(WIDTH, HEIGHT);
    std::vector<uint32_t> buffer(WIDTH * HEIGHT, 0), picture(WIDTH * HEIGHT, 9);
    EXPECT_EQ(copies.add_buffer(buffer.data()), 0u);
    copies.bring_up_to_date(0, picture.data(), WIDTH);
    copies.damage_sent();
    copies.picture_changed({{1, 1, 2, 2}});
    EXPECT_FALSE(copies.damage_all());
    EXPECT_EQ(copies.damage().size(), 1u);
    copies.reset(WIDTH / 2, HEIGHT / 2);
    EXPECT_TRUE(copies.damage_all());
    EXPECT_EQ(copies.add_buffer(buffer.data()), 0u) << "the old buffers are gone";
}

}  // namespace
}  // namespace desktop
