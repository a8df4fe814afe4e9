// The UEFI application's frame rate: the demo run as the application runs
// it (uefi/firmware_run.h) for ten seconds of its counter from midnight,
// then the frames stepped and shown written to RATE.TXT on the volume it
// was loaded from, one line, and the machine powered off
// (bench/uefi_frame_rate.sh boots it in QEMU and reads the line).
#include "emulated_pc/plain/video_window.h"
#include "uefi/efi.h"
#include "uefi/firmware_run.h"
#include "uefi/volume_file.h"

namespace {

constexpr double RUN_SECONDS = 10;

char line[80];
int length = 0;

void add(const char* text) {
    while (*text != '\0') line[length++] = *text++;
}

void add(uint64_t n) {
    char digits[20];
    int count = 0;
    do digits[count++] = static_cast<char>('0' + n % 10);
    while ((n /= 10) != 0);
    while (count > 0) line[length++] = digits[--count];
}

}  // namespace

namespace emulated_pc {

// Never reached: no key ends the run.
void end_program(uint8_t) { __builtin_trap(); }

}  // namespace emulated_pc

TimeOfDay read_time_of_day() { return {0, 0, 0, 0}; }

extern "C" efi::Status efi_main(efi::Handle image, efi::SystemTable* system) {
    system->boot_services->set_watchdog_timer(0, 0, 0, nullptr);
    uefi::FirmwareParts parts;
    if (!uefi::find_firmware_parts(*system, parts)) return efi::UNSUPPORTED;
    uint64_t stepped = 0, shown = 0;
    {
        uefi::FirmwareRun run(*system, parts);
        run.drop_keys();
        if (!run.run_frames(run.now_s() + RUN_SECONDS, stepped, shown)) add("no memory: ");
    }
    add("stepped ");
    add(stepped);
    add(" frames, shown ");
    add(shown);
    add(" in 10 s\r\n");
    write_and_power_off(image, *system, u"RATE.TXT", line, static_cast<uint64_t>(length));
}
