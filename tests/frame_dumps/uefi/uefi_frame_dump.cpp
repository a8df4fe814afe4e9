// starfield-frames.img's UEFI applications: the demo on the emulated PC with
// its clock and frame count taken from QEMU's fw_cfg files
// opt/starfield/clock and opt/starfield/frames, each in the form
// starfield-capture's --clock and --frames take (a line end after it is no
// part of it), as the image's BIOS program takes them. After frame N it
// writes starfield-capture --raw's bytes (the window, then the DAC's 768
// levels) to FRAME.RAW in the root of the volume it was loaded from; a value
// it refuses gets one line naming it in FRAME.TXT instead. With no such file
// the clock is midnight and N is 1. Then it powers the machine off, which
// ends QEMU.
#include "emulated_pc/plain/video_window.h"
#include "emulated_pc/step_frame.h"
#include "fw_cfg_access.h"
#include "platform/frame_count.h"
#include "uefi/efi.h"
#include "uefi/volume_file.h"

namespace {

constexpr uint16_t FW_CFG_SIGNATURE = 0x0000;
constexpr uint16_t FW_CFG_FILE_DIRECTORY = 0x0019;
constexpr int FW_CFG_FILE_NAME_BYTES = 56;
constexpr uint32_t FW_CFG_QEMU = 0x51454D55u;  // "QEMU"

constexpr char CLOCK_FILE[] = "opt/starfield/clock";
constexpr char FRAMES_FILE[] = "opt/starfield/frames";
// The longest value read; a longer one is refused.
constexpr uint32_t VALUE_BYTES = 512;
// How much of a refused value its line shows.
constexpr uint32_t SHOWN_VALUE_BYTES = 60;

efi::SystemTable* firmware = nullptr;
efi::Handle application = nullptr;

uint32_t read_big_endian(int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | fw_cfg::read_byte();
    return value;
}

bool same_text(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

// Selects fw_cfg's file `name`: its size, or false when QEMU has no such
// file.
bool select_file(const char* name, uint32_t& size) {
    fw_cfg::select(FW_CFG_SIGNATURE);
    if (read_big_endian(4) != FW_CFG_QEMU) return false;
    fw_cfg::select(FW_CFG_FILE_DIRECTORY);
    const uint32_t files = read_big_endian(4);
    for (uint32_t f = 0; f < files; ++f) {
        const uint32_t entry_size = read_big_endian(4);
        const auto selector = static_cast<uint16_t>(read_big_endian(2));
        read_big_endian(2);
        char entry[FW_CFG_FILE_NAME_BYTES + 1] = {};
        for (int i = 0; i < FW_CFG_FILE_NAME_BYTES; ++i)
            entry[i] = static_cast<char>(fw_cfg::read_byte());
        if (!same_text(entry, name)) continue;
        fw_cfg::select(selector);
        size = entry_size;
        return true;
    }
    return false;
}

// A value read from fw_cfg: its text without the line ends (or NULs) after
// it, and whether it was longer than VALUE_BYTES (then `text` has its start).
struct Value {
    bool found = false;
    bool too_long = false;
    uint32_t length = 0;
    char text[VALUE_BYTES];
};

void read_value(const char* name, Value& value) {
    uint32_t size = 0;
    value = Value{};
    value.found = select_file(name, size);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < size; ++i) {
        const auto c = static_cast<char>(fw_cfg::read_byte());
        if (value.length < VALUE_BYTES) value.text[value.length] = c;
        ++value.length;
        if (c != '\0' && c != '\n' && c != '\r') kept = value.length;
    }
    value.length = kept;
    if (value.length > VALUE_BYTES) {
        value.too_long = true;
        value.length = VALUE_BYTES;
    }
}

// The refusal's line, as the BIOS program writes it to COM1.
char line[200];
uint32_t line_length = 0;

void add(const char* text) {
    while (*text != '\0' && line_length < sizeof line) line[line_length++] = *text++;
}

[[noreturn]] void refuse(const char* name, const Value& value, const char* accepted) {
    add("starfield-frames.img: ");
    add(name);
    add(" is \"");
    for (uint32_t i = 0; i < value.length && i < SHOWN_VALUE_BYTES; ++i) {
        const auto c = static_cast<uint8_t>(value.text[i]);
        if (c >= ' ' && c <= '~' && c != '"' && c != '\\') {
            const char one[] = {static_cast<char>(c), '\0'};
            add(one);
        } else {
            constexpr char DIGITS[] = "0123456789ABCDEF";
            const char escaped[] = {'\\', 'x', DIGITS[c >> 4], DIGITS[c & 0x0F], '\0'};
            add(escaped);
        }
    }
    add(value.length > SHOWN_VALUE_BYTES || value.too_long ? "\"...: " : "\": ");
    add(accepted);
    add("\r\n");
    write_and_power_off(application, *firmware, u"FRAME.TXT", line, line_length);
}

Value value;
uint32_t last_frame = 1;
TimeOfDay clock{};
uint8_t raw[vga::WINDOW_BYTES + vga::DAC_BYTES];

}  // namespace

namespace emulated_pc {

// Never reached: no key ends the run.
void end_program(uint8_t) { __builtin_trap(); }

}  // namespace emulated_pc

TimeOfDay read_time_of_day() { return clock; }

extern "C" efi::Status efi_main(efi::Handle image, efi::SystemTable* system) {
    firmware = system;
    application = image;
    system->boot_services->set_watchdog_timer(0, 0, 0, nullptr);
    read_value(CLOCK_FILE, value);
    if (value.found && (value.too_long || !parse_time_of_day(value.text, value.length, clock)))
        refuse(CLOCK_FILE, value,
               "not a time of day H:MM:SS.hh or HH:MM:SS.hh from 0:00:00.00 to 23:59:59.99, "
               "as starfield-capture --clock takes");
    read_value(FRAMES_FILE, value);
    if (value.found && (value.too_long || !parse_frame_count(value.text, value.length, last_frame)))
        refuse(FRAMES_FILE, value,
               "not a count of frames from 1 to 100000000, as starfield-capture --frames takes");

    emulated_pc::machine.power_on();
    ProgramSteps steps;
    for (uint32_t frame = 0; frame < last_frame; ++frame) step_frame(steps);
    __builtin_memcpy(raw, emulated_pc::machine.video_memory, vga::WINDOW_BYTES);
    for (unsigned i = 0; i < vga::DAC_ENTRIES; ++i) {
        const emulated_pc::DacColor& c = emulated_pc::machine.dac[i];
        raw[vga::WINDOW_BYTES + i * 3] = c.red;
        raw[vga::WINDOW_BYTES + i * 3 + 1] = c.green;
        raw[vga::WINDOW_BYTES + i * 3 + 2] = c.blue;
    }
    write_and_power_off(application, *firmware, u"FRAME.RAW", raw, sizeof raw);
}
