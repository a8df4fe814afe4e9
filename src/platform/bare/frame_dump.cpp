// The test image's clock and key test, in place of clock.cpp and the
// keyboard's: the demo with its clock and frame count taken from QEMU's
// fw_cfg files opt/starfield/clock ("HH:MM:SS.hh") and opt/starfield/frames
// (N). After frame N it writes starfield-capture --raw's format to COM1,
// the 65,536 bytes of the window at A000:0000 and then the DAC's 768 levels,
// read back through its ports, and halts. What a test holds against
// starfield-capture --raw on a second emulated PC. A file it cannot read
// leaves the clock at midnight and N at 1.
#include "pc_services.h"
#include "platform.h"
#include "vga.h"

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
constexpr uint8_t UART_DIVISOR_115200 = 1;

uint32_t fw_cfg_read_big_endian(int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | dos::port_in(FW_CFG_DATA_PORT);
    return value;
}

bool same_text(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

// Selects fw_cfg's file `name` and gives its size; 0 when there is no such
// file or no fw_cfg (not QEMU).
uint32_t fw_cfg_select_file(const char* name) {
    dos::port_out_word(FW_CFG_SELECTOR_PORT, FW_CFG_SIGNATURE);
    if (fw_cfg_read_big_endian(4) != 0x51454D55u) return 0;  // "QEMU"
    dos::port_out_word(FW_CFG_SELECTOR_PORT, FW_CFG_FILE_DIRECTORY);
    const uint32_t files = fw_cfg_read_big_endian(4);
    for (uint32_t f = 0; f < files; ++f) {
        const uint32_t size = fw_cfg_read_big_endian(4);
        const auto selector = static_cast<uint16_t>(fw_cfg_read_big_endian(2));
        fw_cfg_read_big_endian(2);
        char entry[FW_CFG_FILE_NAME_BYTES + 1] = {};
        for (size_t i = 0; i < FW_CFG_FILE_NAME_BYTES; ++i)
            entry[i] = static_cast<char>(dos::port_in(FW_CFG_DATA_PORT));
        if (!same_text(entry, name)) continue;
        dos::port_out_word(FW_CFG_SELECTOR_PORT, selector);
        return size;
    }
    return 0;
}

// The text of fw_cfg's file `name`, without a NUL or line end after it:
// its length, at most `capacity` bytes; 0 when there is no such file.
size_t fw_cfg_read_text(const char* name, char* text, size_t capacity) {
    const uint32_t size = fw_cfg_select_file(name);
    size_t length = 0;
    for (uint32_t i = 0; i < size && length < capacity; ++i)
        text[length++] = static_cast<char>(dos::port_in(FW_CFG_DATA_PORT));
    while (length > 0 &&
           (text[length - 1] == '\0' || text[length - 1] == '\n' || text[length - 1] == '\r'))
        --length;
    return length;
}

void com1_open() {
    dos::port_out(UART_INTERRUPT_ENABLE, 0);
    dos::port_out(UART_LINE_CONTROL, UART_DIVISOR_LATCH);
    dos::port_out(COM1_PORT, UART_DIVISOR_115200);
    dos::port_out(UART_INTERRUPT_ENABLE, 0);
    dos::port_out(UART_LINE_CONTROL, UART_8N1);
    dos::port_out(UART_FIFO_CONTROL, UART_FIFO_ON_CLEARED);
    dos::port_out(UART_MODEM_CONTROL, UART_DTR_RTS);
}

void com1_write(uint8_t value) {
    while ((dos::port_in(UART_LINE_STATUS) & UART_TRANSMITTER_EMPTY) == 0) {
    }
    dos::port_out(COM1_PORT, value);
}

uint32_t last_frame = 1;
uint32_t frames;

void write_frame() {
    com1_open();
    for (uint32_t at = 0; at < vga::WINDOW_BYTES; ++at) com1_write(window_read(uint16_t(at)));
    dos::port_out(vga::DAC_READ_INDEX, 0);
    for (unsigned i = 0; i < vga::DAC_BYTES; ++i) com1_write(dos::port_in(vga::DAC_DATA));
}

}  // namespace

// Read once, right after the switch to mode 13h and before the first frame:
// the frame count is read with it.
TimeOfDay read_time_of_day() {
    char text[16];
    TimeOfDay clock{};
    parse_time_of_day(text, fw_cfg_read_text("opt/starfield/clock", text, sizeof text), clock);
    const size_t length = fw_cfg_read_text("opt/starfield/frames", text, sizeof text);
    uint32_t n = 0;
    for (size_t i = 0; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        n = n * 10 + uint32_t(text[i] - '0');
    if (n > 0) last_frame = n;
    return clock;
}

bool key_waiting() {
    if (++frames < last_frame) return false;
    write_frame();
    dos::halt_forever();
}
