// DUMPSCR file: writes what the screen and keyboard hold to a text file:
//   mode=MM rows=RR cursor=RR,CC key=K vec1b=SSSS:OOOO
//   attr=AA AA ... (the first 16 cells of row 0)
//   then every row's text, blanks at the end removed.
#include "helper.h"

namespace {

uint16_t cursor_position(uint8_t page) {
    uint16_t dx;
    // Function 03h takes the page in BH and returns the row in DH and the column in DL. It also
    // loads CX with the cursor shape, hence the clobber; EBP is saved by hand around the call.
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "=d"(dx)
                 : "a"(uint16_t{0x0300}), "b"(uint16_t(page << 8))
                 : "cc", "ecx");
    return dx;
}

}  // namespace

extern "C" [[noreturn]] void program_entry() {
    const char* name = helper::command_tail();
    const pc::VideoState state = pc::bios_get_video_state();
    const int rows = pc::bios_data_byte(pc::BDA_ROWS_MINUS_ONE) + 1;
    const uint16_t cursor = cursor_position(state.page);
    const pc::FarPointer vector = dos::dos_get_vector(pc::INT_CTRL_BREAK);

    // Static keeps the 8 KB buffer off the stack. Text past 8192 bytes is dropped, but 50 full
    // rows need only 50 * 82 = 4100.
    static helper::TextFile out;
    out.put("mode=");
    // Bit 7 is the BIOS's keep-the-screen flag, not part of the mode: 83h prints as 03.
    out.put_hex(state.mode & 0x7F, 2);
    out.put(" rows=");
    out.put_hex(static_cast<uint16_t>(rows), 2);
    out.put(" cursor=");
    out.put_hex(cursor >> 8, 2);
    out.put(',');
    out.put_hex(cursor & 0xFF, 2);
    out.put(" key=");
    out.put(pc::bios_key_waiting() ? '1' : '0');
    out.put(" vec1b=");
    out.put_hex(vector.segment, 4);
    out.put(':');
    out.put_hex(vector.offset, 4);
    out.line_end();

    const uint16_t segment =
        (state.mode & 0x7F) == 7 ? pc::TEXT_SEGMENT_MONO : pc::TEXT_SEGMENT_COLOUR;
    out.put("attr=");
    for (int c = 0; c < 16; ++c) {
        // A cell is its character, then its attribute, so cell 3's attribute is at offset 7.
        out.put_hex(pc::far_read_byte(segment, static_cast<uint16_t>(c * 2 + 1)), 2);
        out.put(c < 15 ? " " : "");
    }
    out.line_end();
    for (int r = 0; r < rows; ++r) {
        char line[81];
        int end = 0;
        for (int c = 0; c < state.columns && c < 80; ++c) {
            line[c] = static_cast<char>(
                pc::far_read_byte(segment, static_cast<uint16_t>((r * state.columns + c) * 2)));
            // One past the last non-blank: "A B" then blanks gives 3, a blank row 0.
            if (line[c] != ' ' && line[c] != '\0') end = c + 1;
        }
        line[end] = '\0';
        out.put(line);
        out.line_end();
    }
    out.save(name);
    dos::dos_exit(0);
}
