/*
 * Checks how a painter is chosen when its encoder may not start. A stub that reports itself not
 * ready goes through ready_or_symbols(), and the painter that comes back must be ready, draw a
 * frame and have its reason in the note. Then make_painter() is tried for each kind of graphics.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "desktop/terminal/painter.h"

namespace {

// A painter whose encoder would not start.
class BrokenPainter final : public desktop::Painter {
  public:
    bool ready() const override { return false; }
    void resize(const desktop::CellGrid&) override {}
    // The word marks the output, so the test can tell if this painter was used after all.
    void paint(const uint8_t*, const pc::DacPalette&, std::string& out) override { out += "never"; }
};

TEST(Painter, OneThatCannotStartGivesWayToTheSymbolsAndSaysSo) {
    desktop::PainterCapabilities capabilities;
    capabilities.graphics = desktop::TerminalGraphics::sixel;
    std::string note = "left over";
    auto painter = desktop::ready_or_symbols(std::make_unique<BrokenPainter>(), capabilities, note);
    ASSERT_TRUE(painter);
    EXPECT_TRUE(painter->ready());
    EXPECT_NE(note.find("sixel"), std::string::npos) << note;
    EXPECT_NE(note.find("symbols"), std::string::npos) << note;

    // The symbols draw the frame: a cleared screen and the picture.
    painter->resize(desktop::CellGrid{});
    const std::vector<uint8_t> window(vga::SCREEN_WIDTH * vga::SCREEN_HEIGHT, 15);
    std::string out;
    painter->paint(window.data(), pc::default_vga_palette(), out);
    EXPECT_EQ(out.find("never"), std::string::npos);
    EXPECT_NE(out.find("\u2588"), std::string::npos) << "full blocks of white";

    // A painter that starts is kept, and nothing is said.
    for (const auto graphics : {desktop::TerminalGraphics::kitty, desktop::TerminalGraphics::sixel,
                                desktop::TerminalGraphics::symbols}) {
        capabilities.graphics = graphics;
        // Filled again on each round, so an empty note afterwards shows that make_painter()
        // cleared it.
        note = "left over";
        EXPECT_TRUE(desktop::make_painter(capabilities, note)->ready());
        EXPECT_EQ(note, "");
    }
}

}  // namespace
