// SETMODE mode: switches the video mode (hex); "50" is 80 x 50 text, mode 3
// with the 8 x 8 character set. With "paint", a blinking yellow-on-blue
// attribute (9Eh) is put under the cursor instead.
#include "helper.h"
#include "platform/vga.h"

extern "C" [[noreturn]] void program_entry() {
    const char* tail = helper::command_tail();
    if (tail[0] == 'p') {
        pc::bios_write_char_attribute(' ', 0x9E, pc::bios_get_video_state().page);
    } else if (tail[0] == '5' && tail[1] == '0') {
        pc::bios_set_video_mode(vga::MODE_TEXT_80X25);
        pc::bios_load_8x8_font();
    } else {
        pc::bios_set_video_mode(static_cast<uint8_t>(helper::parse_hex(tail)));
    }
    dos::dos_exit(0);
}
