// The logo: a fixed 141 x 38 picture drawn over the star field at the end of
// every frame, in the palette's blue-grey ramp.
#pragma once

#include <stdint.h>

// decode() reads exactly this many characters of a row and draw_logo copies this many bytes per
// screen row, so a change here needs every string in ROWS changed to match; rows_are_logo_wide()
// stops the build otherwise.
constexpr int LOGO_WIDTH = 141;
// Sizes ROWS too: a missing string would leave a null pointer there, which length() cannot read in
// a constant expression, so the build would fail.
constexpr int LOGO_HEIGHT = 38;
constexpr int LOGO_LEFT = 81;  // screen column of image column 0
// The last image row, 37, lands on screen row 107 and starts at 107 * 320 + 81 = 34,321, which
// fits the 16-bit offset draw_logo computes.
constexpr int LOGO_TOP = 70;   // screen row of image row 0

// Palette index per pixel, row by row: pixel (r, c) is pixels[141 * r + c].
struct LogoImage {
    // 141 * 38 = 5,358 bytes with no gap between rows, so an image row is one run that can be
    // copied whole.
    uint8_t pixels[LOGO_WIDTH * LOGO_HEIGHT];
};

// Called once per frame, after the star pass: stores every pixel of the
// picture, background included, into screen columns 81..221, rows 70..107,
// over whatever the stars left there. Writes nothing else.
void draw_logo();

namespace logo_art {

// Legend: '.' is the background (0); '1'..'9' and 'a'..'e' are the ramp's
// shades 1..14, lightest first. '1' lit top, 'e' outline, 'd' drop shadow.
constexpr char LEGEND[] = ".123456789abcde";

// clang-format off
constexpr const char* ROWS[LOGO_HEIGHT] = {
    ".....eeeeeeeeee...eeeeeeeeeeeeee...eeeeeeeeee...eeeeeeeeeeee...eeeeeeeeeeeeee.eeeeeeeeeeeeee.eeeeeeeeeeeeee.eeeeee.........eeeeeeeeeeee......",
    ".....e11111111ed..e111111111111ed..e11111111ed..e1111111111ed..e111111111111ede111111111111ede111111111111ede1111ed........e1111111111ed.....",
    "...eee22222222eee.e222222222222edeee22222222eee.e2222222222eee.e222222222222ede222222222222ede222222222222ede2222edd.......e2222222222eee....",
    "...e222222222222ede222222222222ede222222222222ede222222222222ede222222222222ede222222222222ede222222222222ede2222edd.......e222222222222ed...",
    "...e333333333333ede333333333333ede333333333333ede333333333333ede333333333333ede333333333333ede333333333333ede3333edd.......e333333333333edd..",
    "...e3333eeee3333edeeeee3333eeeeede3333eeee3333ede3333eeee3333ede3333eeeeeeeeedeeeee3333eeeeede3333eeeeeeeeede3333edd.......e3333eeee3333edd..",
    "...e4444edde4444eddddde4444eddddde4444edde4444ede4444edde4444ede4444eddddddddddddde4444eddddde4444eddddddddde4444edd.......e4444edde4444edd..",
    "...e4444eddeeeeeedd.dde4444eddddde4444edde4444ede4444edde4444ede4444edddddddddd.dde4444eddddde4444eddddddddde4444edd.......e4444edde4444edd..",
    "...e5555eeeeeeedddd...e5555edd...e5555edde5555ede5555eeee5555ede5555eeeeeee.......e5555edd...e5555eeeeeee...e5555edd.......e5555edde5555edd..",
    "...e5555555555edddd...e5555edd...e5555edde5555ede555555555555ede5555555555ed......e5555edd...e5555555555ed..e5555edd.......e5555edde5555edd..",
    "...e6666666666eee.....e6666edd...e6666eeee6666ede666666666666ede6666666666edd.....e6666edd...e6666666666edd.e6666edd.......e6666edde6666edd..",
    "...eee6666666666ed....e6666edd...e666666666666ede6666666666eeede6666666666edd.....e6666edd...e6666666666edd.e6666edd.......e6666edde6666edd..",
    "....de7777777777edd...e7777edd...e777777777777ede7777777777eddde7777777777edd.....e7777edd...e7777777777edd.e7777edd.......e7777edde7777edd..",
    ".....eeeeeee7777edd...e7777edd...e777777777777ede7777ee7777eddde7777eeeeeeedd.....e7777edd...e7777eeeeeeedd.e7777edd.......e7777edde7777edd..",
    "......ddddde8888edd...e8888edd...e888888888888ede8888ee8888eee.e8888edddddddd.....e8888edd...e8888edddddddd.e8888edd.......e8888edde8888edd..",
    ".......dddde8888edd...e8888edd...e8888eeee8888ede8888eeee8888ede8888edddddddd.....e8888edd...e8888edddddddd.e8888edd.......e8888edde8888edd..",
    "...eeeeee..e9999edd...e9999edd...e9999edde9999ede9999edde9999ede9999edd...........e9999edd...e9999edd.......e9999edd.......e9999edde9999edd..",
    "...e9999ed.e9999edd...e9999edd...e9999edde9999ede9999edde9999ede9999edd...........e9999edd...e9999edd.......e9999edd.......e9999edde9999edd..",
    "...eaaaaeeeeaaaaedd...eaaaaedd...eaaaaeddeaaaaedeaaaaeddeaaaaedeaaaaedd.......eeeeeaaaaeeeee.eaaaaeeeeeeeee.eaaaaeeeeeeeee.eaaaaeeeeaaaaedd..",
    "...eaaaaaaaaaaaaedd...eaaaaedd...eaaaaeddeaaaaedeaaaaeddeaaaaedeaaaaedd.......eaaaaaaaaaaaaedeaaaaaaaaaaaaedeaaaaaaaaaaaaedeaaaaaaaaaaaaedd..",
    "...ebbbbbbbbbbbbedd...ebbbbedd...ebbbbeddebbbbedebbbbeddebbbbedebbbbedd.......ebbbbbbbbbbbbedebbbbbbbbbbbbedebbbbbbbbbbbbedebbbbbbbbbbbbedd..",
    "...eeebbbbbbbbeeedd...ebbbbedd...ebbbbeddebbbbedebbbbeddebbbbedebbbbedd.......ebbbbbbbbbbbbedebbbbbbbbbbbbedebbbbbbbbbbbbedebbbbbbbbbbeeedd..",
    "....deccccccccedddd...eccccedd...ecccceddeccccedecccceddeccccedeccccedd.......eccccccccccccedeccccccccccccedeccccccccccccedeccccccccccedddd..",
    ".....eeeeeeeeeedddd...eeeeeedd...eeeeeeddeeeeeedeeeeeeddeeeeeedeeeeeedd.......eeeeeeeeeeeeeedeeeeeeeeeeeeeedeeeeeeeeeeeeeedeeeeeeeeeeeedddd..",
    "......ddddddddddd......ddddddd....ddddddd.dddddddddddddd.dddddddddddddd........dddddddddddddddddddddddddddddddddddddddddddddddddddddddddd....",
    ".......dddddddddd.......dddddd.....dddddd..dddddd.dddddd..dddddd.dddddd.........dddddddddddddd.dddddddddddddd.dddddddddddddd.dddddddddddd....",
    ".............................................................................................................................................",
    ".......eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee........",
    ".....eee4444444444444444444444444444444444444444444444444444444444444444444444444444444444444444444444444444444444444444444444444444eee......",
    "...eee55555555555555555555555555555555555555555555555555555555555555555555555555555555555555555555555555555555555555555555555555555555eee....",
    "...e666666666666666666666666666666666666666666666666666666666666666666666666666666666666666666666666666666666666666666666666666666666666ed...",
    "...eee77777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777eeedd..",
    "....deee8888888888888888888888888888888888888888888888888888888888888888888888888888888888888888888888888888888888888888888888888888eeedddd..",
    ".....ddeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeedddddd..",
    ".......dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd....",
    ".........dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd......",
    ".............................................................................................................................................",
    ".............................................................................................................................................",
};
// clang-format on

constexpr int length(const char* s) {
    // A plain loop, because the static_asserts below need a constant expression and std::strlen is
    // not constexpr. The terminator is not counted.
    int n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

// Index of `ch` in the legend, or -1.
constexpr int shade_of(char ch) {
    // The position in LEGEND is the palette index itself: '.' gives 0, '9' gives 9, 'a' gives 10
    // and 'e' gives 14. Reordering the legend therefore recolours the picture.
    for (int i = 0; LEGEND[i] != '\0'; ++i)
        if (LEGEND[i] == ch) return i;
    // Cast to a byte in decode() this would become index 255, so only_legend_characters() has to
    // hold for the image to be right.
    return -1;
}

// A row too long would lose its tail unnoticed in decode(), and a row one character short would
// hand it the terminator as a pixel.
constexpr bool rows_are_logo_wide() {
    for (const char* row : ROWS)
        if (length(row) != LOGO_WIDTH) return false;
    return true;
}

// Stops at each row's own terminator rather than at LOGO_WIDTH, so it does not depend on the width
// check having passed.
constexpr bool only_legend_characters() {
    for (const char* row : ROWS)
        for (int c = 0; row[c] != '\0'; ++c)
            if (shade_of(row[c]) < 0) return false;
    return true;
}

// Catches an edit to the art that drops a shade altogether: for each legend position the rows are
// searched for at least one pixel of that index.
constexpr bool every_shade_used() {
    for (int shade = 0; LEGEND[shade] != '\0'; ++shade) {
        bool found = false;
        // Once found is true it stays true, and the || then skips the lookup for the remaining
        // characters.
        for (const char* row : ROWS)
            for (int c = 0; row[c] != '\0'; ++c) found = found || shade_of(row[c]) == shade;
        if (!found) return false;
    }
    return true;
}

// Inclusive edges. They start inside out, beyond every real row and column, so the first drawn
// pixel sets all four; a picture of background alone would keep top 38 and bottom -1.
struct Bounds {
    int top = LOGO_HEIGHT, bottom = -1, left = LOGO_WIDTH, right = -1;
};

// Takes the minimum and maximum over the pixels that are not background. The first one, at row 0,
// column 5, gives top 0, bottom 0, left 5, right 5; row 2 then moves left to 3, and row 4 moves
// right to 138.
constexpr Bounds picture_bounds() {
    Bounds b;
    for (int r = 0; r < LOGO_HEIGHT; ++r)
        for (int c = 0; c < LOGO_WIDTH; ++c)
            if (ROWS[r][c] != '.') {
                b.top = r < b.top ? r : b.top;
                b.bottom = r > b.bottom ? r : b.bottom;
                b.left = c < b.left ? c : b.left;
                b.right = c > b.right ? c : b.right;
            }
    return b;
}

// Turns the character art into palette indices. Row 1, column 6 is '1', so pixels[1 * 141 + 6],
// which is pixels[147], becomes 1.
constexpr LogoImage decode() {
    LogoImage image{};
    for (int r = 0; r < LOGO_HEIGHT; ++r)
        for (int c = 0; c < LOGO_WIDTH; ++c)
            image.pixels[r * LOGO_WIDTH + c] = static_cast<uint8_t>(shade_of(ROWS[r][c]));
    return image;
}

// The star pass takes sizeof LEGEND - 2 as the highest logo index: 16 bytes with the terminator,
// less 2, is 14. It checks that against the highest colour it erases, so adding a shade affects
// that check as well.
static_assert(length(LEGEND) == 15, "background plus the 14 shades of the ramp");
static_assert(rows_are_logo_wide(), "every row is 141 pixels");
static_assert(only_legend_characters(), "a character outside the legend");
static_assert(every_shade_used(), "the picture uses all fifteen indices");
// The picture fills rows 0..35 and columns 3..138 exactly: the bottom two
// rows, the left three columns and the right two stay background.
static_assert(picture_bounds().top == 0 && picture_bounds().bottom == 35);
// These edges are for the art as it stands; an edit that moves its outline or shadow outwards or
// inwards has to update the numbers here.
static_assert(picture_bounds().left == 3 && picture_bounds().right == 138);

}  // namespace logo_art

// Being constexpr, the picture is decoded during the build and draw_logo only copies bytes; inline
// makes it one object however many sources include this header.
inline constexpr LogoImage LOGO_IMAGE = logo_art::decode();
