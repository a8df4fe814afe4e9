// starfield-frames.img's clock and key test, in place of bare_clock.cpp
// and pc/keyboard.cpp: the demo with its clock and frame count taken from QEMU's
// fw_cfg files opt/starfield/clock and opt/starfield/frames, each in the
// form starfield-capture's --clock and --frames take (a line end after it
// is no part of it). After frame N it writes starfield-capture --raw's
// format to COM1, the 65,536 bytes of the window at A000:0000 and then the
// DAC's 768 levels, read back through its ports. What a test holds against
// starfield-capture --raw on a second emulated PC. With no such file the
// clock is midnight and N is 1; a file that holds anything else gets one
// line on COM1 that names it, and no frame. Then, where QEMU has its
// isa-debug-exit device at DEBUG_EXIT_PORT, QEMU ends (status 1 after the
// frame, 3 after the line); elsewhere the machine halts.
#include "platform/frame_count.h"
#include "platform/pc/pc_services.h"
#include "platform/platform.h"
#include "platform/vga.h"

namespace {

// QEMU's firmware configuration interface: a 16-bit item selector, then the
// item's bytes one by one. Numbers in the file directory are big-endian.
constexpr uint16_t FW_CFG_SELECTOR_PORT = 0x510;
constexpr uint16_t FW_CFG_DATA_PORT = 0x511;
constexpr uint16_t FW_CFG_SIGNATURE = 0x0000;
constexpr uint16_t FW_CFG_FILE_DIRECTORY = 0x0019;
constexpr size_t FW_CFG_FILE_NAME_BYTES = 56;

// COM1, run at 115,200 bits per second, 8 data bits, no parity, 1 stop bit.
constexpr uint16_t COM1_PORT = 0x3F8;
constexpr uint16_t UART_INTERRUPT_ENABLE = COM1_PORT + 1;
constexpr uint16_t UART_FIFO_CONTROL = COM1_PORT + 2;
constexpr uint16_t UART_LINE_CONTROL = COM1_PORT + 3;
constexpr uint16_t UART_MODEM_CONTROL = COM1_PORT + 4;
constexpr uint16_t UART_LINE_STATUS = COM1_PORT + 5;
constexpr uint8_t UART_DIVISOR_LATCH = 0x80;
constexpr uint8_t UART_8N1 = 0x03;
constexpr uint8_t UART_FIFO_ON_CLEARED = 0x07;
constexpr uint8_t UART_DTR_RTS = 0x03;
constexpr uint8_t UART_TRANSMITTER_EMPTY = 0x20;
constexpr uint8_t UART_ALL_SENT = 0x40;
constexpr uint8_t UART_DIVISOR_115200 = 1;

constexpr const char CLOCK_FILE[] = "opt/starfield/clock";
constexpr const char FRAMES_FILE[] = "opt/starfield/frames";
// The longest value read; a longer one is refused.
constexpr size_t VALUE_BYTES = 512;
// How much of a refused value its line shows.
constexpr size_t SHOWN_VALUE_BYTES = 60;

// QEMU's isa-debug-exit device (-device isa-debug-exit,iobase=0x501,
// iosize=1): a byte V written to it ends QEMU with status V * 2 + 1. It
// reads as 0, where a port with nothing behind it reads as FFh.
constexpr uint16_t DEBUG_EXIT_PORT = 0x501;
constexpr uint8_t DEBUG_EXIT_READS = 0x00;
constexpr uint8_t EXIT_AFTER_FRAME = 0;
constexpr uint8_t EXIT_AFTER_REFUSAL = 1;

bool fw_cfg_present = false;

uint32_t fw_cfg_read_big_endian(int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | pc::port_in(FW_CFG_DATA_PORT);
    return value;
}

bool same_text(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

// Selects fw_cfg's file `name`; false when there is no such file or no
// fw_cfg (not QEMU). The selector port is QEMU's only: on another PC the
// signature does not read back.
bool fw_cfg_select_file(const char* name, uint32_t& size) {
    pc::port_out_word(FW_CFG_SELECTOR_PORT, FW_CFG_SIGNATURE);
    if (fw_cfg_read_big_endian(4) != 0x51454D55u) return false;  // "QEMU"
    fw_cfg_present = true;
    pc::port_out_word(FW_CFG_SELECTOR_PORT, FW_CFG_FILE_DIRECTORY);
    const uint32_t files = fw_cfg_read_big_endian(4);
    for (uint32_t f = 0; f < files; ++f) {
        const uint32_t entry_size = fw_cfg_read_big_endian(4);
        const auto selector = static_cast<uint16_t>(fw_cfg_read_big_endian(2));
        fw_cfg_read_big_endian(2);
        char entry[FW_CFG_FILE_NAME_BYTES + 1] = {};
        for (size_t i = 0; i < FW_CFG_FILE_NAME_BYTES; ++i)
            entry[i] = static_cast<char>(pc::port_in(FW_CFG_DATA_PORT));
        if (!same_text(entry, name)) continue;
        pc::port_out_word(FW_CFG_SELECTOR_PORT, selector);
        size = entry_size;
        return true;
    }
    return false;
}

// A value read from fw_cfg: its text without the line end (or NULs) after
// it, and whether it was longer than VALUE_BYTES (then `text` has its start).
struct Value {
    bool found = false;
    bool too_long = false;
    size_t length = 0;
    char text[VALUE_BYTES];
};

void read_value(const char* name, Value& value) {
    uint32_t size = 0;
    value.found = fw_cfg_select_file(name, size);
    value.length = 0;
    value.too_long = false;
    // What is past the line end no character follows: only trailing line
    // ends are dropped, so the count of what went before them is kept.
    size_t kept = 0;
    for (uint32_t i = 0; i < size; ++i) {
        const auto c = static_cast<char>(pc::port_in(FW_CFG_DATA_PORT));
        const bool line_end = c == '\0' || c == '\n' || c == '\r';
        if (value.length < VALUE_BYTES) value.text[value.length] = c;
        ++value.length;
        if (!line_end) kept = value.length;
    }
    value.length = kept;
    if (value.length > VALUE_BYTES) {
        value.too_long = true;
        value.length = VALUE_BYTES;
    }
}

void com1_open() {
    pc::port_out(UART_INTERRUPT_ENABLE, 0);
    pc::port_out(UART_LINE_CONTROL, UART_DIVISOR_LATCH);
    pc::port_out(COM1_PORT, UART_DIVISOR_115200);
    pc::port_out(UART_INTERRUPT_ENABLE, 0);
    pc::port_out(UART_LINE_CONTROL, UART_8N1);
    pc::port_out(UART_FIFO_CONTROL, UART_FIFO_ON_CLEARED);
    pc::port_out(UART_MODEM_CONTROL, UART_DTR_RTS);
}

void com1_write(uint8_t value) {
    while ((pc::port_in(UART_LINE_STATUS) & UART_TRANSMITTER_EMPTY) == 0) {
    }
    pc::port_out(COM1_PORT, value);
}

void com1_write_text(const char* text) {
    while (*text != '\0') com1_write(static_cast<uint8_t>(*text++));
}

void com1_write_hex(uint8_t value) {
    constexpr char DIGITS[] = "0123456789ABCDEF";
    com1_write(static_cast<uint8_t>(DIGITS[value >> 4]));
    com1_write(static_cast<uint8_t>(DIGITS[value & 0x0F]));
}

// Waits until COM1 has sent its last bit, then ends the run: QEMU with its
// debug-exit device ends, anything else halts. The device is looked for only
// in QEMU (fw_cfg answered), as another PC may have anything at its port.
[[noreturn]] void end_run(uint8_t debug_exit_value) {
    while ((pc::port_in(UART_LINE_STATUS) & UART_ALL_SENT) == 0) {
    }
    if (fw_cfg_present && pc::port_in(DEBUG_EXIT_PORT) == DEBUG_EXIT_READS)
        pc::port_out(DEBUG_EXIT_PORT, debug_exit_value);
    pc::halt_forever();
}

// One line on COM1: `name` is "value": `accepted`. The value's characters
// outside printable ASCII (and " and \) as \xHH, at most SHOWN_VALUE_BYTES
// of them. Then the run ends, with no frame.
[[noreturn]] void refuse(const char* name, const Value& value, const char* accepted) {
    com1_open();
    com1_write_text("starfield-frames.img: ");
    com1_write_text(name);
    com1_write_text(" is \"");
    for (size_t i = 0; i < value.length && i < SHOWN_VALUE_BYTES; ++i) {
        const auto c = static_cast<uint8_t>(value.text[i]);
        if (c >= ' ' && c <= '~' && c != '"' && c != '\\') {
            com1_write(c);
        } else {
            com1_write_text("\\x");
            com1_write_hex(c);
        }
    }
    com1_write_text(value.length > SHOWN_VALUE_BYTES || value.too_long ? "\"...: " : "\": ");
    com1_write_text(accepted);
    com1_write_text("\r\n");
    end_run(EXIT_AFTER_REFUSAL);
}

uint32_t last_frame = 1;
uint32_t frames;
Value value;

void write_frame() {
    com1_open();
    for (uint32_t at = 0; at < vga::WINDOW_BYTES; ++at) com1_write(window_read(uint16_t(at)));
    pc::vga_read_dac([](unsigned, uint8_t level) { com1_write(level); });
}

}  // namespace

// Read once, right after the switch to mode 13h and before the first frame:
// the frame count is read with it.
TimeOfDay read_time_of_day() {
    TimeOfDay clock{};
    read_value(CLOCK_FILE, value);
    if (value.found && (value.too_long || !parse_time_of_day(value.text, value.length, clock)))
        refuse(CLOCK_FILE, value,
               "not a time of day H:MM:SS.hh or HH:MM:SS.hh from 0:00:00.00 to 23:59:59.99, "
               "as starfield-capture --clock takes");
    read_value(FRAMES_FILE, value);
    if (value.found && (value.too_long || !parse_frame_count(value.text, value.length, last_frame)))
        refuse(FRAMES_FILE, value,
               "not a count of frames from 1 to 100000000, as "
               "starfield-capture --frames takes");
    return clock;
}

bool key_waiting() {
    if (++frames < last_frame) return false;
    write_frame();
    end_run(EXIT_AFTER_FRAME);
}
