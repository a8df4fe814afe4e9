// The few UEFI types and services the firmware application uses, laid out
// as UEFI 2.x firmware hands them over. Every table keeps its members in the
// firmware's order up to the last one used; services not used are plain
// pointers. The calling convention is the target's own (the
// Microsoft x64 one on x86-64, AAPCS64 on arm64): the application is built
// for a PE target, whose default is what the firmware calls with.
// Freestanding.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace efi {

using Status = uint64_t;
using Handle = void*;
using Event = void*;
using Tpl = uint64_t;

// Zero alone is plain success. A UEFI warning is nonzero with the top bit clear, so comparing with
// SUCCESS and calling failed() are different tests.
constexpr Status SUCCESS = 0;
// The top bit of the 64-bit status marks an error, and the codes below are or-ed into it:
// NOT_READY is 0x8000000000000006.
constexpr Status ERROR_BIT = 0x8000000000000000ull;
constexpr Status NOT_READY = ERROR_BIT | 6;
constexpr Status UNSUPPORTED = ERROR_BIT | 3;
constexpr Status OUT_OF_RESOURCES = ERROR_BIT | 9;

// Looks at the top bit alone, so a warning passes as not failed: failed(2) is false,
// failed(NOT_READY) is true.
constexpr bool failed(Status s) { return (s & ERROR_BIT) != 0; }

// Sixteen bytes without padding, 4 + 2 + 2 + 8. The first three fields are integers in the
// machine's byte order and data4 is plain bytes, so a constant has to be written in this same
// split.
struct Guid {
    uint32_t data1;
    uint16_t data2, data3;
    uint8_t data4[8];
};

// 8 + 4 * 4 = 24 bytes, so the first pointer of a table that follows it lies at offset 24, already
// aligned.
struct TableHeader {
    uint64_t signature;
    uint32_t revision, header_size, crc32, reserved;
};

// A key without a character has unicode_char 0 and is known by its scan code; a character key has
// scan code 0.
struct InputKey {
    uint16_t scan_code;
    char16_t unicode_char;
};

// The firmware's functions are plain C ones: the caller passes the protocol itself as the first
// argument, as there is no hidden one.
struct SimpleTextInput {
    Status (*reset)(SimpleTextInput*, bool extended_verification);
    Status (*read_key_stroke)(SimpleTextInput*, InputKey*);
    Event wait_for_key;
};

// Key states, as the extended text input reports them.
constexpr uint32_t SHIFT_STATE_VALID = 0x80000000u;
// The Control bits mean something only when SHIFT_STATE_VALID is set in the same word, so a test
// of them has to include that bit.
constexpr uint32_t RIGHT_CONTROL_PRESSED = 0x00000004u;
constexpr uint32_t LEFT_CONTROL_PRESSED = 0x00000008u;
// A scan code with no character: Pause (Break with Ctrl on a PC keyboard).
constexpr uint16_t SCAN_PAUSE = 0x48;

// 4 + 1 bytes, padded to 8 by the alignment of the first field. The firmware writes the whole of
// KeyData, 12 bytes, through the caller's pointer, so this size must not shrink.
struct KeyState {
    uint32_t key_shift_state;
    uint8_t key_toggle_state;
};

struct KeyData {
    InputKey key;
    KeyState key_state;
};

// read_key_stroke_ex does not wait: with no key pending it returns NOT_READY. To sleep until there
// is one, wait_for_key_ex goes to wait_for_event.
struct SimpleTextInputEx {
    Status (*reset)(SimpleTextInputEx*, bool extended_verification);
    Status (*read_key_stroke_ex)(SimpleTextInputEx*, KeyData*);
    Event wait_for_key_ex;
    void* set_state;
    void* register_key_notify;
    void* unregister_key_notify;
};

constexpr Guid SIMPLE_TEXT_INPUT_EX_GUID{
    0xdd9e7534, 0x7762, 0x4698, {0x8c, 0x14, 0xf5, 0x85, 0x17, 0xa6, 0x25, 0xaa}};

struct SimpleTextOutput {
    Status (*reset)(SimpleTextOutput*, bool extended_verification);
    Status (*output_string)(SimpleTextOutput*, const char16_t*);
    void* test_string;
    void* query_mode;
    void* set_mode;
    void* set_attribute;
    Status (*clear_screen)(SimpleTextOutput*);
    void* set_cursor_position;
    Status (*enable_cursor)(SimpleTextOutput*, bool visible);
    void* mode;
};

// 16 bytes, with pad1 bringing nanosecond to offset 8. The firmware fills it in place, so the pads
// have to stay.
struct Time {
    uint16_t year;
    uint8_t month, day, hour, minute, second, pad1;
    uint32_t nanosecond;
    int16_t time_zone;
    uint8_t daylight, pad2;
};

enum ResetType : uint32_t { RESET_COLD = 0, RESET_WARM = 1, RESET_SHUTDOWN = 2 };

// The plain pointers hold the places of the services between: reset_system is the eleventh
// pointer, at 24 + 10 * 8 = 104. Dropping one would make the call land in another service.
struct RuntimeServices {
    TableHeader hdr;
    Status (*get_time)(Time*, void* capabilities);
    void* set_time;
    void* get_wakeup_time;
    void* set_wakeup_time;
    void* set_virtual_address_map;
    void* convert_pointer;
    void* get_variable;
    void* get_next_variable_name;
    void* set_variable;
    void* get_next_high_monotonic_count;
    void (*reset_system)(ResetType, Status, uint64_t data_size, void* data);
};

// A timer event with neither notify flag takes no callback; it is only waited for, which is why a
// null notify_function will do.
constexpr uint32_t EVT_TIMER = 0x80000000u;
constexpr Tpl TPL_APPLICATION = 4;
// TIMER_RELATIVE fires once, counted from the set_timer call; TIMER_PERIODIC repeats until it is
// cancelled or set anew.
enum TimerDelay : uint32_t { TIMER_CANCEL = 0, TIMER_PERIODIC = 1, TIMER_RELATIVE = 2 };
enum MemoryType : uint32_t { LOADER_DATA = 2 };

// Calls go by offset, so order and count matter more than the names: allocate_pool is the sixth
// pointer, at 24 + 5 * 8 = 64. To use a service that is a plain pointer here, give it its type in
// place.
struct BootServices {
    TableHeader hdr;
    void* raise_tpl;
    void* restore_tpl;
    void* allocate_pages;
    void* free_pages;
    void* get_memory_map;
    Status (*allocate_pool)(MemoryType, uint64_t size, void** buffer);
    Status (*free_pool)(void* buffer);
    Status (*create_event)(uint32_t type, Tpl notify_tpl, void* notify_function,
                           void* notify_context, Event* event);
    // The time is in units of 100 ns: 10 ms is 100,000.
    Status (*set_timer)(Event, TimerDelay, uint64_t trigger_time_100ns);
    // Blocks until one of the events is signalled and writes its position in the array to index.
    // It may be called at TPL_APPLICATION only.
    Status (*wait_for_event)(uint64_t number_of_events, Event* events, uint64_t* index);
    void* signal_event;
    Status (*close_event)(Event);
    void* check_event;
    void* install_protocol_interface;
    void* reinstall_protocol_interface;
    void* uninstall_protocol_interface;
    // Asks one given handle for the protocol, where locate_protocol below returns the first
    // instance found on any handle.
    Status (*handle_protocol)(Handle, const Guid*, void** interface);
    void* reserved;
    void* register_protocol_notify;
    void* locate_handle;
    void* locate_device_path;
    void* install_configuration_table;
    void* load_image;
    void* start_image;
    Status (*exit)(Handle image, Status, uint64_t data_size, char16_t* data);
    void* unload_image;
    void* exit_boot_services;
    void* get_next_monotonic_count;
    Status (*stall)(uint64_t microseconds);
    // A timeout of 0 turns the watchdog off.
    Status (*set_watchdog_timer)(uint64_t timeout_s, uint64_t watchdog_code, uint64_t data_size,
                                 const char16_t* watchdog_data);
    void* connect_controller;
    void* disconnect_controller;
    void* open_protocol;
    void* close_protocol;
    void* open_protocol_information;
    void* protocols_per_handle;
    void* locate_handle_buffer;
    Status (*locate_protocol)(const Guid*, void* registration, void** interface);
};

// firmware_revision is followed by four bytes of padding, which put console_in_handle at offset
// 40; the compiler adds them by itself as long as the types stay.
struct SystemTable {
    TableHeader hdr;
    char16_t* firmware_vendor;
    uint32_t firmware_revision;
    Handle console_in_handle;
    SimpleTextInput* con_in;
    Handle console_out_handle;
    SimpleTextOutput* con_out;
    Handle standard_error_handle;
    SimpleTextOutput* std_err;
    RuntimeServices* runtime_services;
    BootServices* boot_services;
};

// Graphics Output Protocol.
struct BltPixel {
    // Blue comes first: red 0x12, green 0x34, blue 0x56 lies in memory as 56 34 12 00.
    uint8_t blue, green, red, reserved;
};

// A fill reads a single pixel from the buffer. BLT_BUFFER_TO_VIDEO takes the source position in
// the buffer and the destination on the screen, both in pixels.
enum BltOperation : uint32_t {
    BLT_VIDEO_FILL = 0,
    BLT_VIDEO_TO_BLT_BUFFER = 1,
    BLT_BUFFER_TO_VIDEO = 2,
};

struct PixelBitmask {
    uint32_t red_mask, green_mask, blue_mask, reserved_mask;
};

struct GraphicsModeInformation {
    uint32_t version;
    uint32_t horizontal_resolution;
    uint32_t vertical_resolution;
    uint32_t pixel_format;
    PixelBitmask pixel_information;
    // May be larger than horizontal_resolution; it matters to code that writes the linear frame
    // buffer, not to Blt, which goes by coordinates.
    uint32_t pixels_per_scan_line;
};

struct GraphicsOutputMode {
    uint32_t max_mode;
    uint32_t mode;
    GraphicsModeInformation* info;
    uint64_t size_of_info;
    uint64_t frame_buffer_base;
    uint64_t frame_buffer_size;
};

struct GraphicsOutput {
    void* query_mode;
    void* set_mode;
    // delta_bytes: the buffer's bytes per row, 0 for width * 4.
    Status (*blt)(GraphicsOutput*, BltPixel* buffer, BltOperation, uint64_t source_x,
                  uint64_t source_y, uint64_t destination_x, uint64_t destination_y, uint64_t width,
                  uint64_t height, uint64_t delta_bytes);
    GraphicsOutputMode* mode;
};

constexpr Guid GRAPHICS_OUTPUT_GUID{
    0x9042a9de, 0x23dc, 0x4a38, {0x96, 0xfb, 0x7a, 0xde, 0xd0, 0x80, 0x51, 0x6a}};

// The application's own image: where it was loaded from.
struct LoadedImage {
    uint32_t revision;
    Handle parent_handle;
    SystemTable* system_table;
    Handle device_handle;
};

constexpr Guid LOADED_IMAGE_GUID{
    0x5b1b31a1, 0x9562, 0x11d2, {0x8e, 0x3f, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};

// The bits combine: creating a file takes read, write and create together.
constexpr uint64_t FILE_MODE_READ = 0x1;
constexpr uint64_t FILE_MODE_WRITE = 0x2;
constexpr uint64_t FILE_MODE_CREATE = 0x8000000000000000ull;

struct File {
    uint64_t revision;
    Status (*open)(File*, File** new_handle, const char16_t* file_name, uint64_t open_mode,
                   uint64_t attributes);
    Status (*close)(File*);
    void* delete_file;
    // buffer_size goes both ways: the buffer's room on the way in, the bytes read on the way out,
    // 0 at the end of a file.
    Status (*read)(File*, uint64_t* buffer_size, void* buffer);
    Status (*write)(File*, uint64_t* buffer_size, const void* buffer);
};

struct SimpleFileSystem {
    uint64_t revision;
    Status (*open_volume)(SimpleFileSystem*, File** root);
};

constexpr Guid SIMPLE_FILE_SYSTEM_GUID{
    0x964e5b22, 0x6459, 0x11d2, {0x8e, 0x39, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};

}  // namespace efi
