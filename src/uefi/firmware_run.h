// The demo on the firmware's graphics output, keyboard and counter, as the
// application runs it (uefi_main.cpp) and the frame-rate benchmark measures
// it (bench/uefi/): the frames on the graphics output at 4:3 as the
// desktop's window draws them, paced at the VGA's refresh; any key for the
// PC's keyboard buffer, Ctrl+Break as the BIOS gives it; at the end, the
// PC's text screen in the VGA font until a key.
#pragma once

#include <stdint.h>

#include "emulated_pc/step_frame.h"
#include "front_end/presenter.h"
#include "uefi/efi.h"
#include "uefi/gop_target.h"

namespace uefi {

// Says `line` on the firmware's console.
void say(efi::SystemTable& system, const char16_t* line);

// What a run needs of the firmware.
struct FirmwareParts {
    efi::GraphicsOutput* gop = nullptr;
    efi::SimpleTextInputEx* keyboard = nullptr;
    efi::Event timer = nullptr;
};

// Finds the graphics output and the console's keyboard, and makes a timer;
// false, having said which is missing on the firmware's console, where one
// is.
bool find_firmware_parts(efi::SystemTable& system, FirmwareParts& parts);

class FirmwareRun {
  public:
    // A run on `parts`, which it keeps (the timer it closes at its end),
    // on the emulated PC powered on now.
    FirmwareRun(efi::SystemTable& system, const FirmwareParts& parts);
    ~FirmwareRun();
    FirmwareRun(const FirmwareRun&) = delete;
    FirmwareRun& operator=(const FirmwareRun&) = delete;

    // Seconds on the free-running counter.
    double now_s() const;

    // Drops the keys typed so far: they were not for the demo.
    void drop_keys();

    // The program's frames from now on, paced at the VGA's refresh and
    // shown as the desktop's loop shows them, the keys typed going into the
    // PC's keyboard buffer between them, until `until_s` on now_s() or the
    // program's end (emulated_pc::end_program, which does not return).
    // Counts the frames stepped and shown; false when the firmware had no
    // memory for the picture.
    bool run_frames(double until_s, uint64_t& stepped, uint64_t& shown);

    // The PC's text screen, its cursor blinking, until a key.
    void show_text_screen_until_key();

  private:
    class TextScreenWindow;
    // Until `deadline_s` or a key.
    void wait_until(double deadline_s);
    bool show_frame();

    efi::SystemTable& system_;
    FirmwareParts parts_;
    uint64_t counter_hz_;
    PoolMemory memory_;
    GopTarget target_;
    front_end::Presenter presenter_;
    ProgramSteps steps_;
};

}  // namespace uefi
