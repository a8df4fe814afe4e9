// The demo's platform services that need DOS: the vectors are taken and
// given back through it, and the run ends as a process. The rest is in
// pc/bios_services.cpp.
#include "dos_calls.h"
#include "platform/console.h"

namespace {

pc::FarPointer previous_ctrl_break;

}  // namespace

// The keyboard BIOS's Ctrl-Break handler, in pc/bios_services.cpp.
extern "C" void ctrl_break_handler();

// Interrupt 23h, called by DOS when it finds Ctrl-C waiting (with BREAK ON,
// on most of its services). DOS's own handler would end the program on the
// spot, before 1Bh is given back; a Ctrl-C that is the demo's ending key
// stays in the buffer through the exit, so the run ignores it: returning
// lets the DOS service go on. DOS restores 23h from the PSP at the exit.
// Plain 16-bit code, hence the explicit 16-bit return.
extern "C" void ctrl_c_handler();
asm(R"(
    .pushsection .text
    .code16
    .globl ctrl_c_handler
ctrl_c_handler:
    iretw
    .code16gcc
    .popsection
)");

void console_end(uint8_t code) {
    dos::dos_set_vector(pc::INT_CTRL_BREAK, previous_ctrl_break);
    dos::dos_exit(code);
}

void console_hook_ctrl_break() {
    previous_ctrl_break = dos::dos_get_vector(pc::INT_CTRL_BREAK);
    dos::dos_set_vector(dos::INT_CTRL_C, pc::own_address(ctrl_c_handler));
    dos::dos_set_vector(pc::INT_CTRL_BREAK, pc::own_address(ctrl_break_handler));
}
