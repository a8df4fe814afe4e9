// The clock and the frame count as every build takes them from outside
// (starfield-capture's --clock and --frames, the page's ?clock=, QEMU's
// fw_cfg on the bare PC and under UEFI). The promises: a time accepted is
// one a clock shows and prints back as it was written (a one-digit hour
// with its 0); a count accepted is what C's strtoull reads from the whole
// text, 1 to MAX_FRAME_COUNT, and only that; a refusal leaves the value
// alone.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "platform/frame_count.h"
#include "platform/time_of_day.h"

namespace {

void check_time(const std::string& text) {
    TimeOfDay time{99, 99, 99, 99};
    const bool taken = parse_time_of_day(text.data(), text.size(), time);
    if (!taken) {
        FUZZ_CHECK(
            time.hours == 99 && time.minutes == 99 && time.seconds == 99 && time.hundredths == 99,
            "a refused time leaves the value alone");
        return;
    }
    FUZZ_CHECK(time.hours < 24 && time.minutes < 60 && time.seconds < 60 && time.hundredths < 100,
               "a time taken is one a clock shows");
    char printed[TIME_OF_DAY_TEXT_BYTES];
    format_time_of_day(time, printed);
    const std::string as_written = text.size() == 10 ? "0" + text : text;
    FUZZ_CHECK(as_written == printed, "a time taken prints back as it was written");
}

void check_frames(const std::string& text) {
    uint32_t frames = 0xDEADBEEF;
    const bool taken = parse_frame_count(text.data(), text.size(), frames);
    // The independent reading: strtoull over the whole text, where the text
    // holds no NUL that would end it early.
    bool expected = false;
    unsigned long long value = 0;
    if (!text.empty() && std::memchr(text.data(), '\0', text.size()) == nullptr) {
        char* end = nullptr;
        errno = 0;
        value = std::strtoull(text.c_str(), &end, 0);
        expected = errno == 0 && end == text.c_str() + text.size() && value >= 1 &&
                   value <= MAX_FRAME_COUNT;
    }
    FUZZ_CHECK(taken == expected, "a count is taken exactly where strtoull reads one in range");
    FUZZ_CHECK(taken ? frames == value : frames == 0xDEADBEEF,
               "a count taken is strtoull's, a refused one leaves the value alone");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    check_time(text);
    check_frames(text);
    return 0;
}
