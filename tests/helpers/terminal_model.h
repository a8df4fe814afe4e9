// What the terminal's painters write, read back as a terminal would: a
// frame painted to bytes, and those bytes shown on a model of xterm's cells.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/terminal/painter.h"
#include "front_end/rgb.h"
#include "helpers/picture_frames.h"

namespace picture_test {

using desktop::CellGrid;

// Returns the bytes of this one call alone, since `out` starts empty. A test that paints several
// frames feeds the results to one model in order, because the cells, cursor and colours carry over
// there.
inline std::string paint(desktop::Painter& painter, const Frame& frame) {
    std::string out;
    painter.paint(frame.window.data(), frame.dac, out);
    return out;
}

// What a terminal shows after a painter's bytes, read as xterm would: per
// cell a quadrant glyph and its two colours. Anything else that arrives is
// a test failure.
class TerminalModel {
  public:
    TerminalModel(int columns, int rows)
        : columns_(columns), rows_(rows), cells_(static_cast<size_t>(columns * rows)) {}

    // The cursor, colours and cells last from one call to the next, but a half-read glyph or
    // sequence does not, so `bytes` has to end on a whole one.
    void feed(const std::string& bytes) {
        for (size_t at = 0; at < bytes.size();) {
            if (bytes[at] == '\033') {
                at = control(bytes, at);
                continue;
            }
            // A UTF-8 character is its lead byte and the 10xxxxxx bytes after it: the full block
            // is E2 96 88, so `length` is 3, while a space stays at 1.
            size_t length = 1;
            while (at + length < bytes.size() && (bytes[at + length] & 0xC0) == 0x80) ++length;
            const std::string glyph = bytes.substr(at, length);
            at += length;
            int mask = 0;
            while (mask < 16 && glyph != GLYPHS[mask]) ++mask;
            if (mask == 16) {
                ADD_FAILURE() << "not a block glyph: " << glyph;
                continue;
            }
            // The bounds are checked when a glyph is written, not when the cursor moves. After the
            // last column of a row the cursor may rest at `columns_`; nothing wraps, so another
            // glyph there fails the test.
            if (row_ < 0 || row_ >= rows_ || column_ < 0 || column_ >= columns_) {
                ADD_FAILURE() << "written outside the screen at " << row_ << ", " << column_;
                continue;
            }
            cells_[static_cast<size_t>(row_ * columns_ + column_)] = {mask, fg_, bg_};
            ++column_;
        }
    }

    // The colour (0xRRGGBB) of quadrant `q` (0 upper left, 1 upper right, 2
    // lower left, 3 lower right) of a cell.
    uint32_t quadrant(int column, int row, int q) const {
        const Shown& cell = cells_[static_cast<size_t>(row * columns_ + column)];
        // Bit `q` of the mask picks the foreground. Mask 9 (binary 1001) shows it in quadrants 0
        // and 3, and the background in 1 and 2.
        return cell.mask >> q & 1 ? cell.fg : cell.bg;
    }

  private:
    // The index is the mask itself: 1 for upper left, 2 upper right, 4 lower left, 8 lower right.
    // The upper half block sits at 3, which is 1 + 2, so the order must not change.
    static constexpr const char* GLYPHS[16] = {
        " ",      "\u2598", "\u259D", "\u2580", "\u2596", "\u258C", "\u259E", "\u259B",
        "\u2597", "\u259A", "\u2590", "\u259C", "\u2584", "\u2599", "\u259F", "\u2588"};
    static constexpr uint32_t DEFAULT_FG = 0xAAAAAA, DEFAULT_BG = 0x000000;

    // Mask 0 is a space, so a cell nothing has written to reads as its background in all four
    // quadrants.
    struct Shown {
        int mask = 0;
        uint32_t fg = DEFAULT_FG, bg = DEFAULT_BG;
    };

    static uint32_t ansi(int i) {
        // ANSI numbers have red in bit 0 and blue in bit 2, the PC's the other way round, so the
        // table swaps them. The bright half keeps its offset of 8: ANSI 9, bright red, becomes 4 +
        // 8 = 12.
        constexpr int PC_OF_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        return pc::TEXT_COLOURS[static_cast<size_t>(PC_OF_ANSI[i % 8] + i / 8 * 8)];
    }

    static uint32_t xterm_256(int i) {
        if (i < 16) return ansi(i);
        // The grey ramp: 232 gives 8 and 255 gives 238, and the multiplication copies that level
        // into all three channels, as in 0xEEEEEE.
        if (i >= 232) return static_cast<uint32_t>(8 + 10 * (i - 232)) * 0x010101u;
        constexpr int LEVELS[6] = {0, 95, 135, 175, 215, 255};
        const int c = i - 16;
        // The colour cube counts 36 per step of red, 6 of green and 1 of blue. For 208, `c` is
        // 192: steps 5, 2 and 0, hence 0xFF8700.
        return static_cast<uint32_t>(LEVELS[c / 36] << 16 | LEVELS[c / 6 % 6] << 8 | LEVELS[c % 6]);
    }

    // One escape sequence from `at`; returns where the next byte is.
    size_t control(const std::string& bytes, size_t at) {
        if (bytes.compare(at, 2, "\033[") != 0) {
            ADD_FAILURE() << "not a CSI sequence at " << at;
            // Where an unknown sequence ends cannot be told, so the rest of the bytes are skipped
            // rather than read as glyphs.
            return bytes.size();
        }
        size_t end = at + 2;
        while (end < bytes.size() &&
               (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';'))
            ++end;
        if (end == bytes.size()) {
            ADD_FAILURE() << "a cut sequence";
            return end;
        }
        std::vector<int> numbers;
        const std::string text = bytes.substr(at + 2, end - at - 2);
        // The bound is `<=` so that an empty field at the end counts too: "" gives {0}, which
        // makes a bare "m" a reset, and "5;" gives {5, 0}.
        for (size_t p = 0; p <= text.size();) {
            const size_t semicolon = std::min(text.find(';', p), text.size());
            numbers.push_back(semicolon == p ? 0 : std::stoi(text.substr(p, semicolon - p)));
            p = semicolon + 1;
        }
        // A parameter that is missing or 0 takes the default, so "H" without numbers goes to row
        // 1, column 1, which is 0, 0 here.
        const auto number = [&numbers](size_t i, int fallback) {
            return i < numbers.size() && numbers[i] != 0 ? numbers[i] : fallback;
        };
        switch (bytes[end]) {
            case 'H':
                row_ = number(0, 1) - 1;
                column_ = number(1, 1) - 1;
                break;
            case 'C':
                column_ += number(0, 1);
                break;
            case 'J':
                EXPECT_EQ(numbers, std::vector<int>{2});
                // Erased cells take the current background, as xterm does it, so colours set
                // before the erase matter. The cursor stays where it is.
                for (Shown& cell : cells_) cell = {0, fg_, bg_};
                break;
            case 'm':
                select_graphic_rendition(numbers);
                break;
            default:
                ADD_FAILURE() << "an unexpected sequence: " << bytes.substr(at, end - at + 1);
        }
        return end + 1;
    }

    // Applies the parameters from left to right, so a 0 undoes what came before it in the same
    // sequence but not what follows.
    void select_graphic_rendition(const std::vector<int>& n) {
        for (size_t i = 0; i < n.size(); ++i) {
            const int p = n[i];
            if (p == 0) {
                fg_ = DEFAULT_FG;
                bg_ = DEFAULT_BG;
            } else if ((p == 38 || p == 48) && i + 4 < n.size() && n[i + 1] == 2) {
                (p == 38 ? fg_ : bg_) =
                    static_cast<uint32_t>(n[i + 2] << 16 | n[i + 3] << 8 | n[i + 4]);
                // Steps over the mode and the three levels, which would otherwise be read as
                // renditions of their own; the loop's `++i` passes the 38 or 48.
                i += 4;
            } else if ((p == 38 || p == 48) && i + 2 < n.size() && n[i + 1] == 5) {
                (p == 38 ? fg_ : bg_) = xterm_256(n[i + 2]);
                i += 2;
            } else if (p >= 30 && p <= 37) {
                fg_ = ansi(p - 30);
            } else if (p >= 40 && p <= 47) {
                bg_ = ansi(p - 40);
            } else if (p >= 90 && p <= 97) {
                fg_ = ansi(p - 90 + 8);
            } else if (p >= 100 && p <= 107) {
                bg_ = ansi(p - 100 + 8);
            } else {
                ADD_FAILURE() << "an unexpected rendition: " << p;
            }
        }
    }

    int columns_, rows_;
    std::vector<Shown> cells_;
    // Counted from 0, while the sequences count from 1.
    int row_ = 0, column_ = 0;
    uint32_t fg_ = DEFAULT_FG, bg_ = DEFAULT_BG;
};

// 160 x 50 cells of 8 x 16 pixels: the picture is 133 x 50 cells from
// column 13, each cell 2.4 source pixels wide and 4 high.
inline constexpr CellGrid WIDE_GRID{160, 50, 8, 16};

}  // namespace picture_test
