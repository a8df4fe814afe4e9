// The firmware application: the demo on the emulated PC, booted by UEFI
// firmware from \EFI\BOOT on the disk image. It runs as the BIOS build does,
// as far as firmware allows: the frames on the graphics output at 4:3 as
// the desktop's window draws them, paced at the VGA's refresh, any key ends
// the animation, Ctrl+Break ends it with "^C"; then the PC's text screen in
// the VGA font, its cursor blinking, until a key, and back to the firmware,
// which boots its next entry. Nothing is written to the disk.
#include "desktop/loop/frame_scheduler.h"
#include "emulated_pc/dac_colour.h"
#include "emulated_pc/plain/video_window.h"
#include "emulated_pc/step_frame.h"
#include "front_end/closing_text_screen.h"
#include "front_end/presenter.h"
#include "front_end/text_screen.h"
#include "uefi/counter.h"
#include "uefi/efi.h"
#include "uefi/gop_target.h"

namespace {

efi::SystemTable* firmware = nullptr;
efi::Handle application = nullptr;
efi::SimpleTextInputEx* keyboard = nullptr;
efi::Event timer = nullptr;
uint64_t counter_hz = 0;
front_end::PixelTarget* screen = nullptr;
front_end::Presenter* presenter = nullptr;

void say(const char16_t* line) {
    firmware->con_out->output_string(firmware->con_out, line);
    firmware->con_out->output_string(firmware->con_out, u"\r\n");
}

// Ctrl+Break as EDK2's keyboard drivers report it: Pause with Ctrl held.
bool is_ctrl_break(const efi::KeyData& key) {
    const uint32_t shift = key.key_state.key_shift_state;
    return key.key.scan_code == efi::SCAN_PAUSE && (shift & efi::SHIFT_STATE_VALID) != 0 &&
           (shift & (efi::LEFT_CONTROL_PRESSED | efi::RIGHT_CONTROL_PRESSED)) != 0;
}

// Every key waiting, into the PC's keyboard buffer; a report of the shift
// keys alone is no key.
void take_keys(efi::SimpleTextInputEx& keys) {
    efi::KeyData key;
    while (!efi::failed(keys.read_key_stroke_ex(&keys, &key))) {
        if (is_ctrl_break(key))
            emulated_pc::machine.press_ctrl_break();
        else if (key.key.scan_code != 0 || key.key.unicode_char != 0)
            emulated_pc::machine.press_key(vga::ENTER_KEYSTROKE);
    }
}

void drop_keys(efi::SimpleTextInputEx& keys) {
    efi::KeyData key;
    while (!efi::failed(keys.read_key_stroke_ex(&keys, &key))) {
    }
}

double seconds_now() { return double(uefi::counter_now()) / double(counter_hz); }

// Until `deadline_s` on the counter, or a key: the firmware's timer wakes
// the wait, the counter says when.
void wait_until(double deadline_s) {
    const double wait_s = deadline_s - seconds_now();
    const auto wait_100ns = static_cast<uint64_t>(wait_s * 1e7);
    if (wait_s <= 0 || wait_100ns == 0) return;
    efi::BootServices& boot = *firmware->boot_services;
    boot.set_timer(timer, efi::TIMER_RELATIVE, wait_100ns);
    efi::Event events[] = {timer, keyboard->wait_for_key_ex};
    uint64_t index = 0;
    boot.wait_for_event(2, events, &index);
}

// The graphics as the desktop's window shows them; false when the firmware
// has no memory for them.
bool show_frame(const emulated_pc::Pc& pc) {
    uint32_t palette[vga::DAC_ENTRIES];
    for (unsigned i = 0; i < vga::DAC_ENTRIES; ++i)
        palette[i] = pc::dac_to_argb(pc.dac[i].red, pc.dac[i].green, pc.dac[i].blue);
    return presenter->present(
        *screen,
        {pc.video_memory, palette, {vga::SCREEN_WIDTH, vga::SCREEN_HEIGHT}, vga::DAC_ENTRIES});
}

// The text screen at the end, on the graphics output as the desktop's
// window shows it; a key ends it.
class FirmwareTextScreen final : public desktop::ClosingWindow {
  public:
    double now_s() override { return seconds_now(); }
    void show_text(const uint8_t* indices) override {
        presenter->present(*screen, {indices, desktop::TEXT_PALETTE.argb, desktop::TEXT_SCREEN_SIZE,
                                     desktop::TextPalette::COLOURS});
    }
    Events wait_for_events(int timeout_ms) override {
        wait_until(now_s() + timeout_ms / 1000.0);
        Events events;
        efi::KeyData key;
        while (!efi::failed(keyboard->read_key_stroke_ex(keyboard, &key)))
            if (key.key.scan_code != 0 || key.key.unicode_char != 0) events.end = true;
        return events;
    }
};

}  // namespace

namespace emulated_pc {

// The program has shut down: its text screen until a key, then back to the
// firmware, whatever the status (a boot manager would take a failure for a
// reason to try its next entry at once).
void end_program(uint8_t) {
    efi::BootServices& boot = *firmware->boot_services;
    // The key that ended the animation has been read; one typed after it
    // would end the text screen unseen.
    drop_keys(*keyboard);
    FirmwareTextScreen text_screen;
    desktop::show_closing_text_screen(machine, text_screen, 0);
    boot.close_event(timer);
    boot.exit(application, efi::SUCCESS, 0, nullptr);
    // Exit does not come back; a firmware that did would find the machine
    // halted rather than a program running on past its end.
    for (;;) boot.stall(1'000'000);
}

}  // namespace emulated_pc

// Floating point is used (the pacing's seconds): the Microsoft ABI's
// toolchains look for this symbol then.
extern "C" int _fltused = 0;

// The presenter's displays and memories have virtual destructors, whose
// deleting forms name these; nothing here is made with new, so nothing is
// deleted.
void operator delete(void*) noexcept { __builtin_trap(); }
void operator delete(void*, size_t) noexcept { __builtin_trap(); }

TimeOfDay read_time_of_day() {
    efi::Time t{};
    if (efi::failed(firmware->runtime_services->get_time(&t, nullptr))) return {0, 0, 0, 0};
    return {t.hour, t.minute, t.second, static_cast<uint8_t>(t.nanosecond / 10'000'000)};
}

extern "C" efi::Status efi_main(efi::Handle image, efi::SystemTable* system) {
    firmware = system;
    application = image;
    efi::BootServices& boot = *system->boot_services;
    // The firmware's watchdog would reset the machine after five minutes.
    boot.set_watchdog_timer(0, 0, 0, nullptr);

    void* interface = nullptr;
    if (efi::failed(boot.locate_protocol(&efi::GRAPHICS_OUTPUT_GUID, nullptr, &interface))) {
        say(u"starfield: this machine has no graphics output (GOP) to draw on");
        return efi::UNSUPPORTED;
    }
    efi::GraphicsOutput& gop = *static_cast<efi::GraphicsOutput*>(interface);
    if (efi::failed(boot.handle_protocol(system->console_in_handle, &efi::SIMPLE_TEXT_INPUT_EX_GUID,
                                         &interface))) {
        say(u"starfield: this machine has no keyboard (extended text input) to end it with");
        return efi::UNSUPPORTED;
    }
    keyboard = static_cast<efi::SimpleTextInputEx*>(interface);
    if (efi::failed(
            boot.create_event(efi::EVT_TIMER, efi::TPL_APPLICATION, nullptr, nullptr, &timer))) {
        say(u"starfield: the firmware gave no timer to pace the frames with");
        return efi::UNSUPPORTED;
    }
    uefi::PoolMemory memory(boot);
    uefi::GopTarget gop_target(gop, memory);
    front_end::Presenter gop_presenter(false, memory);
    screen = &gop_target;
    presenter = &gop_presenter;
    system->con_out->enable_cursor(system->con_out, false);

    counter_hz = uefi::counter_hz(boot);
    emulated_pc::machine.power_on();
    // Keys typed before the start (the boot menu's Enter) are not for the
    // demo, as on the BIOS path.
    drop_keys(*keyboard);

    desktop::FrameScheduler scheduler(vga::REFRESH_HZ, 0, seconds_now());
    // Frames until the program's exit (end_program), which does not return.
    ProgramSteps steps;
    for (;;) {
        step_frame(steps);
        const desktop::FrameScheduler::Decision next = scheduler.frame_done(seconds_now());
        if (next.show && !show_frame(emulated_pc::machine)) {
            say(u"starfield: the firmware gave no memory for the picture");
            boot.close_event(timer);
            return efi::OUT_OF_RESOURCES;
        }
        wait_until(next.resume_at);
        take_keys(*keyboard);
    }
}
