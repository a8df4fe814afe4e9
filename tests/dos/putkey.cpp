// PUTKEY [word]: stores a keystroke (default Enter, 1C0Dh) in the BIOS
// keyboard buffer, as if typed before the next program starts.
#include "helper.h"

extern "C" [[noreturn]] void program_entry() {
    const char* tail = helper::command_tail();
    pc::bios_store_key(*tail != '\0' ? helper::parse_hex(tail) : uint16_t{0x1C0D});
    dos::dos_exit(0);
}
