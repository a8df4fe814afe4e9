// The firmware application: the demo on the emulated PC, booted by UEFI
// firmware from \EFI\BOOT on the disk image. It runs as the BIOS build does,
// as far as firmware allows: the frames on the graphics output at 4:3, paced
// at the VGA's refresh, any key ends the animation, Ctrl+Break ends it with
// "^C"; then the PC's text screen until a key, and back to the firmware,
// which boots its next entry. Nothing is written to the disk.
#include "desktop/loop/frame_scheduler.h"
#include "emulated_pc/plain/video_window.h"
#include "emulated_pc/step_frame.h"
#include "uefi/counter.h"
#include "uefi/efi.h"
#include "uefi/gop_picture.h"

namespace {

efi::SystemTable* firmware = nullptr;
efi::Handle application = nullptr;
efi::SimpleTextInputEx* keyboard = nullptr;
efi::Event frame_timer = nullptr;
uefi::GopPicture picture;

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

// Until `deadline` on the counter, or a key: the firmware's timer wakes the
// wait, the counter says when.
void wait_until(uint64_t deadline, uint64_t hz, efi::Event timer, efi::SimpleTextInputEx& keys) {
    const uint64_t now = uefi::counter_now();
    if (now >= deadline) return;
    const uint64_t wait_100ns = (deadline - now) * 10'000'000 / hz;
    if (wait_100ns == 0) return;
    efi::BootServices& boot = *firmware->boot_services;
    boot.set_timer(timer, efi::TIMER_RELATIVE, wait_100ns);
    efi::Event events[] = {timer, keys.wait_for_key_ex};
    uint64_t index = 0;
    boot.wait_for_event(2, events, &index);
}

// The text screen as the firmware's console shows it.
void show_text_screen() {
    firmware->con_out->clear_screen(firmware->con_out);
    const emulated_pc::Pc& pc = emulated_pc::machine;
    for (int row = 0; row < pc.cursor_row; ++row) {
        char16_t line[vga::TEXT_COLUMNS + 1];
        int length = 0;
        for (int column = 0; column < pc.text_columns(); ++column)
            line[length++] = static_cast<unsigned char>(pc.text[row][column].character);
        while (length > 0 && line[length - 1] == u' ') --length;
        line[length] = 0;
        say(line);
    }
}

}  // namespace

namespace emulated_pc {

// The program has shut down: its text screen until a key, then back to the
// firmware, whatever the status (a boot manager would take a failure for a
// reason to try its next entry at once).
void end_program(uint8_t) {
    efi::BootServices& boot = *firmware->boot_services;
    boot.close_event(frame_timer);
    show_text_screen();
    drop_keys(*keyboard);
    uint64_t index = 0;
    boot.wait_for_event(1, &keyboard->wait_for_key_ex, &index);
    drop_keys(*keyboard);
    boot.exit(application, efi::SUCCESS, 0, nullptr);
    // Exit does not come back; a firmware that did would find the machine
    // halted rather than a program running on past its end.
    for (;;) boot.stall(1'000'000);
}

}  // namespace emulated_pc

// Floating point is used (the pacing's seconds): the Microsoft ABI's
// toolchains look for this symbol then.
extern "C" int _fltused = 0;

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
    efi::SimpleTextInputEx& keys = *static_cast<efi::SimpleTextInputEx*>(interface);
    keyboard = &keys;
    efi::Event& timer = frame_timer;
    if (efi::failed(
            boot.create_event(efi::EVT_TIMER, efi::TPL_APPLICATION, nullptr, nullptr, &timer)) ||
        !picture.start(gop, boot)) {
        say(u"starfield: the firmware gave no memory or timer for the picture");
        return efi::UNSUPPORTED;
    }
    system->con_out->enable_cursor(system->con_out, false);

    const uint64_t hz = uefi::counter_hz(boot);
    emulated_pc::machine.power_on();
    // Keys typed before the start (the boot menu's Enter) are not for the
    // demo, as on the BIOS path.
    drop_keys(keys);

    const auto seconds = [hz](uint64_t ticks) { return double(ticks) / double(hz); };
    const uint64_t start = uefi::counter_now();
    desktop::FrameScheduler scheduler(vga::REFRESH_HZ, 0, 0.0);
    // Frames until the program's exit (end_program), which does not return.
    ProgramSteps steps;
    for (;;) {
        step_frame(steps);
        const desktop::FrameScheduler::Decision next =
            scheduler.frame_done(seconds(uefi::counter_now() - start));
        if (next.show) picture.show(emulated_pc::machine);
        wait_until(start + uint64_t(next.resume_at * double(hz)), hz, timer, keys);
        take_keys(keys);
    }
}
