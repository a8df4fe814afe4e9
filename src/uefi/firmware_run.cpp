/*
 * Runs the emulated PC on the firmware's services, in a loop that steps a frame, shows it if the
 * scheduler says so, sleeps until the next is due and passes on the keys typed meanwhile. The PC
 * is the one global emulated_pc::machine, which the constructor powers on, so each new run starts
 * it afresh. find_firmware_parts has to succeed first, as the run uses its pointers unchecked. The
 * closing text screen goes through the same presenter, target and wait as the frames.
 */
#include "uefi/firmware_run.h"

#include "emulated_pc/dac_colour.h"
#include "emulated_pc/plain/video_window.h"
#include "front_end/closing_text_screen.h"
#include "front_end/frame_scheduler.h"
#include "front_end/text_screen.h"
#include "uefi/counter.h"

namespace uefi {

namespace {

// Ctrl+Break as EDK2's keyboard drivers report it: Pause with Ctrl held.
bool is_ctrl_break(const efi::KeyData& key) {
    const uint32_t shift = key.key_state.key_shift_state;
    return key.key.scan_code == efi::SCAN_PAUSE && (shift & efi::SHIFT_STATE_VALID) != 0 &&
           (shift & (efi::LEFT_CONTROL_PRESSED | efi::RIGHT_CONTROL_PRESSED)) != 0;
}

// A report of the shift keys alone is no key.
bool is_key(const efi::KeyData& key) { return key.key.scan_code != 0 || key.key.unicode_char != 0; }

// Hands `take` each key stroke that the firmware holds, oldest first, until
// it holds none.
template <typename Take>
void read_keys(efi::SimpleTextInputEx& keyboard, Take take) {
    // Any failed status ends the loop, not only NOT_READY, so a keyboard that reports an error
    // cannot hold the caller here.
    efi::KeyData key;
    while (!efi::failed(keyboard.read_key_stroke_ex(&keyboard, &key))) take(key);
}

}  // namespace

void say(efi::SystemTable& system, const char16_t* line) {
    system.con_out->output_string(system.con_out, line);
    system.con_out->output_string(system.con_out, u"\r\n");
}

// The timer comes last because it is the only part that has to be given back: a failure before it
// leaves nothing to close. After false, `parts` may be partly filled.
bool find_firmware_parts(efi::SystemTable& system, FirmwareParts& parts) {
    efi::BootServices& boot = *system.boot_services;
    void* interface = nullptr;
    if (efi::failed(boot.locate_protocol(&efi::GRAPHICS_OUTPUT_GUID, nullptr, &interface))) {
        say(system, u"starfield: this machine has no graphics output (GOP) to draw on");
        return false;
    }
    parts.gop = static_cast<efi::GraphicsOutput*>(interface);
    // Asked of the console's own input handle, so that the keys come from the keyboard the console
    // uses; the graphics output above is whichever the firmware finds first.
    if (efi::failed(boot.handle_protocol(system.console_in_handle, &efi::SIMPLE_TEXT_INPUT_EX_GUID,
                                         &interface))) {
        say(system,
            u"starfield: this machine has no keyboard (extended text input) to end it with");
        return false;
    }
    parts.keyboard = static_cast<efi::SimpleTextInputEx*>(interface);
    if (efi::failed(boot.create_event(efi::EVT_TIMER, efi::TPL_APPLICATION, nullptr, nullptr,
                                      &parts.timer))) {
        say(system, u"starfield: the firmware gave no timer to pace the frames with");
        return false;
    }
    return true;
}

// Members are built in the order the class declares them, not the order here: memory_ must stay
// declared before target_ and presenter_, which are given it and are destroyed before it.
FirmwareRun::FirmwareRun(efi::SystemTable& system, const FirmwareParts& parts)
    : system_(system),
      parts_(parts),
      counter_hz_(counter_hz(*system.boot_services)),
      memory_(*system.boot_services),
      target_(*parts.gop, memory_),
      presenter_(false, memory_) {
    system.con_out->enable_cursor(system.con_out, false);
    emulated_pc::machine.power_on();
}

// The members go after this body, when target_ releases its pixels to the pool, so boot services
// must still be running.
FirmwareRun::~FirmwareRun() { system_.boot_services->close_event(parts_.timer); }

// A count of 250,000,000 at 100 MHz is 2.5 s. The zero point is the counter's own, so only
// differences and deadlines made from this clock mean anything.
double FirmwareRun::now_s() const { return double(counter_now()) / double(counter_hz_); }

void FirmwareRun::drop_keys() {
    read_keys(*parts_.keyboard, [](const efi::KeyData&) {});
}

// The firmware's timer wakes the wait, the counter says when: the timer
// ticks too coarsely on some firmware (every 10 ms) to be the clock.
void FirmwareRun::wait_until(double deadline_s) {
    const double wait_s = deadline_s - now_s();
    const auto wait_100ns = static_cast<uint64_t>(wait_s * 1e7);
    // A deadline that has passed, or is less than 100 ns off, returns without a wait. One 0.25 s
    // away sets the timer to 2,500,000 units.
    if (wait_s <= 0 || wait_100ns == 0) return;
    efi::BootServices& boot = *system_.boot_services;
    boot.set_timer(parts_.timer, efi::TIMER_RELATIVE, wait_100ns);
    // Either event ends the wait and index is not looked at: the callers read the keys and the
    // clock themselves afterwards, so a return before the deadline is normal.
    efi::Event events[] = {parts_.timer, parts_.keyboard->wait_for_key_ex};
    uint64_t index = 0;
    boot.wait_for_event(2, events, &index);
}

bool FirmwareRun::show_frame() {
    const emulated_pc::Pc& pc = emulated_pc::machine;
    // Converted afresh for each frame shown, since the program can change the DAC while the pixels
    // stay the same.
    uint32_t palette[vga::DAC_ENTRIES];
    for (unsigned i = 0; i < vga::DAC_ENTRIES; ++i)
        palette[i] = pc::dac_to_argb(pc.dac[i].red, pc.dac[i].green, pc.dac[i].blue);
    return presenter_.present(
        target_,
        {pc.video_memory, palette, {vga::SCREEN_WIDTH, vga::SCREEN_HEIGHT}, vga::DAC_ENTRIES});
}

bool FirmwareRun::run_frames(double until_s, uint64_t& stepped, uint64_t& shown) {
    front_end::FrameScheduler scheduler(vga::REFRESH_HZ, 0, now_s());
    // Checked between frames only, so a run can end somewhat after until_s. With infinity, as
    // efi_main passes, the loop ends only through a failed show_frame or the program's own end.
    while (now_s() < until_s) {
        step_frame(steps_);
        // Every step counts, but a frame the scheduler passes over is not shown, so `shown` can
        // fall behind `stepped`.
        ++stepped;
        const front_end::FrameScheduler::Decision next = scheduler.frame_done(now_s());
        if (next.show) {
            if (!show_frame()) return false;
            ++shown;
        }
        wait_until(next.resume_at);
        // Read after the wait, so that keys typed during it reach the PC before its next step.
        // Ctrl+Break is tested first because Pause has a scan code and would pass is_key; all
        // other keys become the same Enter keystroke.
        read_keys(*parts_.keyboard, [](const efi::KeyData& key) {
            if (is_ctrl_break(key))
                emulated_pc::machine.press_ctrl_break();
            else if (is_key(key))
                emulated_pc::machine.press_key(vga::ENTER_KEYSTROKE);
        });
    }
    return true;
}

// The text screen on the graphics output as the desktop's window shows it;
// a key ends it.
class FirmwareRun::TextScreenWindow final : public desktop::ClosingWindow {
  public:
    explicit TextScreenWindow(FirmwareRun& run) : run_(run) {}
    double now_s() override { return run_.now_s(); }
    void show_text(const uint8_t* indices) override {
        run_.presenter_.present(run_.target_,
                                {indices, desktop::TEXT_PALETTE.argb, desktop::TEXT_SCREEN_SIZE,
                                 desktop::TextPalette::COLOURS});
    }
    Events wait_for_events(int timeout_ms) override {
        // The timeout turns into a deadline on the run's clock: 500 ms is now_s() + 0.5. Zero or
        // less polls the keys without a wait.
        run_.wait_until(now_s() + timeout_ms / 1000.0);
        Events events;
        // Empties the keyboard even after a key has set `end`, so none is left over for a later
        // reader.
        read_keys(*run_.parts_.keyboard, [&events](const efi::KeyData& key) {
            if (is_key(key)) events.end = true;
        });
        return events;
    }

  private:
    FirmwareRun& run_;
};

void FirmwareRun::show_text_screen_until_key() {
    TextScreenWindow window(*this);
    desktop::show_closing_text_screen(emulated_pc::machine, window, 0);
}

}  // namespace uefi
