// FRMDUMP HH:MM:SS.hh N FILE: the demo with its clock fixed at the time given
// and, in place of the keyboard, a frame counter: after frame N it writes
// starfield-capture --raw's format to FILE, the 65,536 bytes of the window at
// A000:0000 and then the DAC's 768 levels, read back through its ports, and
// ends as after a key. What a test holds against starfield-capture --raw.
// Arguments it cannot read leave the clock at midnight, N at 1 and FILE
// FRAME.RAW.
#include "helper.h"
#include "platform/platform.h"
#include "platform/vga.h"

namespace {

TimeOfDay clock{};
uint32_t last_frame = 1;
char file_name[16] = "FRAME.RAW";
uint32_t frames;

// The clock, the frame count and the file, from the command tail.
void read_arguments() {
    char* words[3] = {};
    helper::command_words(words, 3);
    if (words[0] != nullptr) {
        size_t n = 0;
        while (words[0][n] != '\0') ++n;
        parse_time_of_day(words[0], n, clock);
    }
    if (words[1] != nullptr) {
        uint32_t n = 0;
        for (const char* d = words[1]; *d >= '0' && *d <= '9'; ++d) n = n * 10 + (*d - '0');
        if (n > 0) last_frame = n;
    }
    if (words[2] != nullptr) {
        int i = 0;
        for (; words[2][i] != '\0' && i < 15; ++i) file_name[i] = words[2][i];
        file_name[i] = '\0';
    }
}

void write_frame() {
    const uint16_t file = dos::dos_create(file_name);
    static uint8_t chunk[4096];
    static_assert(vga::WINDOW_BYTES % sizeof chunk == 0 && vga::DAC_BYTES <= sizeof chunk);
    for (uint32_t at = 0; at < vga::WINDOW_BYTES; at += sizeof chunk) {
        for (uint16_t i = 0; i < sizeof chunk; ++i) chunk[i] = window_read(uint16_t(at + i));
        dos::dos_write(file, chunk, sizeof chunk);
    }
    pc::vga_read_dac([](unsigned place, uint8_t level) { chunk[place] = level; });
    dos::dos_write(file, chunk, vga::DAC_BYTES);
    dos::dos_close(file);
}

}  // namespace

// Read once, right after the switch to mode 13h and before the first frame.
TimeOfDay read_time_of_day() {
    read_arguments();
    return clock;
}

bool key_waiting() {
    if (++frames < last_frame) return false;
    write_frame();
    return true;
}
