// The demo's platform services that a PC gives the same way with or without
// DOS: the video BIOS, the keyboard BIOS, the VGA's ports and the Ctrl-Break
// handler. Shared by the DOS program and the bare PC, each of which adds its
// own way of taking and giving back the vectors (console_hook_ctrl_break,
// console_end).
#include "demo/program.h"
#include "pc_services.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "platform/vga.h"

// Each character goes in with its attribute (09h), then teletype (0Eh)
// writes it again in place and advances, wrapping and scrolling as the BIOS
// does. CR and LF only move the cursor.
void console_write(const char* text) {
    const uint8_t page = pc::bios_get_video_state().page;
    for (; *text != '\0'; ++text) {
        if (*text != '\r' && *text != '\n')
            pc::bios_write_char_attribute(*text, console_attribute, page);
        pc::bios_teletype(*text, page);
    }
}

void console_flush_keyboard() {
    while (pc::bios_key_waiting()) pc::bios_read_key();
}

// Interrupt 1Bh, called by the keyboard BIOS on Ctrl-Break. It may run
// between any two instructions of the demo, with any DS, so it addresses
// the flag through CS and touches nothing else. Plain 16-bit code, hence
// the explicit 16-bit return.
extern "C" void ctrl_break_handler();
asm(R"(
    .pushsection .text
    .code16
    .globl ctrl_break_handler
ctrl_break_handler:
    movb $1, %cs:break_flag
    iretw
    .code16gcc
    .popsection
)");

void set_video_mode(uint8_t mode) { pc::bios_set_video_mode(mode); }

void fill_window(uint8_t value) {
    // Four bytes a store through ES, which is borrowed for the window.
    uint32_t di = 0, cx = VISIBLE_WINDOW_BYTES / 4;
    const uint32_t pattern = value * 0x01010101u;
    asm volatile(WINDOW_STRING_OPERATION("rep stosl")
                 : "+D"(di), "+c"(cx)
                 : "a"(pattern)
                 : "memory");
}

void set_dac_color(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    pc::vga_write_dac_entry(index, red, green, blue);
}

// Entered from the start-up code.
extern "C" [[noreturn]] void program_entry() {
    // FS stays on the mode-13h window for the whole run (video_window.h).
    asm volatile("movw %0, %%fs" : : "r"(vga::WINDOW_SEGMENT));
    run_program();
}
