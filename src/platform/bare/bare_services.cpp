// The demo's platform services that differ on a bare PC, with only the BIOS:
// Ctrl-Break goes straight into the interrupt vector table, and the end is
// the text screen with the machine halted. The rest is shared with the DOS
// program (src/platform/pc/).
#include "platform/console.h"
#include "platform/pc/pc_services.h"

namespace {

pc::FarPointer previous_ctrl_break;

}  // namespace

// The keyboard BIOS's Ctrl-Break handler, in pc/bios_services.cpp.
extern "C" void ctrl_break_handler();

// With no DOS to return to, the code has nowhere to go: the screen keeps
// the credit line (and "^C" after Ctrl-Break) with the cursor under it.
void console_end(uint8_t) {
    pc::ivt_set_vector(pc::INT_CTRL_BREAK, previous_ctrl_break);
    pc::halt_forever();
}

// No DOS means no Ctrl-C check (23h) either: a Ctrl-C is a key like any.
void console_hook_ctrl_break() {
    previous_ctrl_break = pc::ivt_get_vector(pc::INT_CTRL_BREAK);
    pc::ivt_set_vector(pc::INT_CTRL_BREAK, pc::own_address(ctrl_break_handler));
}
