// windows_frame_dump.exe CLOCK N FILE [CLOCK N FILE ...]: the emulated PC
// as the Windows programs build it, run from each fixed clock until a key
// arrives during frame N; after that frame it writes starfield-capture
// --raw's format to FILE (the window, then the DAC's 768 levels). What a
// test under Wine holds against the native starfield-capture --raw. Status
// 2 for arguments it cannot read, 1 when a file cannot be written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "emulated_pc/host/machine.h"
#include "platform/time_of_day.h"

namespace {

bool dump(const TimeOfDay& clock, unsigned long frames, const char* path) {
    pc::Machine& m = pc::machine();
    m.reset();
    m.fixed_clock = clock;
    bool written = false;
    pc::run_demo(m, [&](pc::Machine& machine) {
        if (machine.frames_drawn != frames) return true;
        if (std::FILE* f = std::fopen(path, "wb")) {
            written = std::fwrite(machine.video_memory, 1, pc::VIDEO_MEMORY_BYTES, f) ==
                      pc::VIDEO_MEMORY_BYTES;
            for (const pc::DacColor& c : machine.dac) {
                const unsigned char levels[3] = {c.red, c.green, c.blue};
                written = written && std::fwrite(levels, 1, sizeof levels, f) == sizeof levels;
            }
            written = std::fclose(f) == 0 && written;
        }
        machine.press_key(pc::ENTER_KEYSTROKE);
        return true;
    });
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || (argc - 1) % 3 != 0) {
        std::fprintf(stderr, "usage: windows_frame_dump CLOCK N FILE [CLOCK N FILE ...]\n");
        return 2;
    }
    for (int i = 1; i < argc; i += 3) {
        TimeOfDay clock{};
        char* end = nullptr;
        const unsigned long frames = std::strtoul(argv[i + 1], &end, 10);
        if (!parse_time_of_day(argv[i], std::strlen(argv[i]), clock) || *end != '\0' ||
            frames == 0) {
            std::fprintf(stderr, "windows_frame_dump: cannot read %s %s\n", argv[i], argv[i + 1]);
            return 2;
        }
        if (!dump(clock, frames, argv[i + 2])) {
            std::fprintf(stderr, "windows_frame_dump: cannot write %s\n", argv[i + 2]);
            return 1;
        }
    }
    return 0;
}
