// Writes the page's copy of the PC's numbers as a JavaScript module, at build
// time, from the headers that every other machine here uses, so that the
// page's script cannot drift from them. Usage: page_constants OUTPUT.js
#include <cstdio>

#include "emulated_pc/text_buffer.h"
#include "platform/vga.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: page_constants OUTPUT.js\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// The PC's numbers, generated from its C++ headers at build time.\n"
                 "export const REFRESH_HZ = %.3f;\n"
                 "export const SCREEN_WIDTH = %d;\n"
                 "export const SCREEN_HEIGHT = %d;\n"
                 "export const TEXT_COLUMNS = %d;\n"
                 "export const TEXT_ROWS = %d;\n"
                 "export const TEXT_CELL_BYTES = %zu;\n"
                 "export const ENTER_KEYSTROKE = 0x%04x;\n"
                 "export const NO_CHARACTER_KEYSTROKE = 0x%04x;\n"
                 "export const WINDOW_BYTES = %u;\n",
                 vga::REFRESH_HZ, vga::SCREEN_WIDTH, vga::SCREEN_HEIGHT, vga::TEXT_COLUMNS,
                 vga::TEXT_ROWS, sizeof(text_buffer::Cell), vga::ENTER_KEYSTROKE,
                 vga::NO_CHARACTER_KEYSTROKE, vga::WINDOW_BYTES);
    return std::fclose(out) == 0 ? 0 : 1;
}
