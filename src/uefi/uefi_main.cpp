// The firmware application: the demo on the emulated PC, booted by UEFI
// firmware from \EFI\BOOT on the disk image. It runs as the BIOS build does,
// as far as firmware allows (firmware_run.h): the frames at 4:3, any key
// ends the animation, Ctrl+Break ends it with "^C"; then the PC's text
// screen until a key, and back to the firmware, which boots its next entry.
// Nothing is written to the disk.
#include "emulated_pc/plain/video_window.h"
#include "uefi/efi.h"
#include "uefi/firmware_run.h"

namespace {

efi::SystemTable* firmware = nullptr;
efi::Handle application = nullptr;
uefi::FirmwareRun* run = nullptr;

}  // namespace

namespace emulated_pc {

// The program has shut down: its text screen until a key, then back to the
// firmware, whatever the status (a boot manager would take a failure for a
// reason to try its next entry at once).
void end_program(uint8_t) {
    // The key that ended the animation has been read; one typed after it
    // would end the text screen unseen.
    run->drop_keys();
    run->show_text_screen_until_key();
    // Exit does not return to efi_main, where the run would end: it ends
    // here, giving its timer and the picture's memory back to the firmware.
    run->~FirmwareRun();
    efi::BootServices& boot = *firmware->boot_services;
    boot.exit(application, efi::SUCCESS, 0, nullptr);
    // Exit does not come back; a firmware that did would find the machine
    // halted rather than a program running on past its end.
    for (;;) boot.stall(1'000'000);
}

}  // namespace emulated_pc

TimeOfDay read_time_of_day() {
    efi::Time t{};
    if (efi::failed(firmware->runtime_services->get_time(&t, nullptr))) return {0, 0, 0, 0};
    return {t.hour, t.minute, t.second, static_cast<uint8_t>(t.nanosecond / 10'000'000)};
}

extern "C" efi::Status efi_main(efi::Handle image, efi::SystemTable* system) {
    firmware = system;
    application = image;
    // The firmware's watchdog would reset the machine after five minutes.
    system->boot_services->set_watchdog_timer(0, 0, 0, nullptr);
    uefi::FirmwareParts parts;
    if (!uefi::find_firmware_parts(*system, parts)) return efi::UNSUPPORTED;
    uefi::FirmwareRun firmware_run(*system, parts);
    run = &firmware_run;
    // Keys typed before the start (the boot menu's Enter) are not for the
    // demo, as on the BIOS path.
    firmware_run.drop_keys();
    // Frames until the program's end (end_program), which does not return.
    uint64_t stepped = 0, shown = 0;
    firmware_run.run_frames(__builtin_inf(), stepped, shown);
    uefi::say(*system, u"starfield: the firmware gave no memory for the picture");
    return efi::OUT_OF_RESOURCES;
}
