/*
 * Holds parse_frame_count() against the real starfield-capture program. Each text in a table goes
 * to both: to the parser in this process, and as --frames to a child process whose complaint on
 * stderr tells whether it took the count. The table also gives the expected number, so the two
 * cannot pass by being wrong together.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "platform/frame_count.h"

namespace {

// Whether starfield-capture takes `value` as its --frames: with no output
// asked for, a count it takes gets past the options to that complaint.
bool capture_takes_frames(const std::string& value) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe");
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipe_ends[1], STDERR_FILENO);
        close(pipe_ends[0]);
        const std::string option = "--frames=" + value;
        execl(STARFIELD_CAPTURE_PATH, "starfield-capture", option.c_str(), nullptr);
        // Reached only if execl() fails. Nothing has been said then, so the parent throws instead
        // of taking it for a refusal.
        _exit(127);
    }
    // While the parent held this end open, read() would not see the end of the child's output and
    // the loop would hang.
    close(pipe_ends[1]);
    std::string said;
    char buffer[256];
    for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, size_t(got));
    close(pipe_ends[0]);
    int status = 0;
    // Waits after the pipe is drained, as a child blocked on a full pipe would not exit.
    waitpid(child, &status, 0);
    if (said.find("no output asked for") != std::string::npos) return true;
    if (said.find("--frames") != std::string::npos) return false;
    throw std::runtime_error("starfield-capture said: " + said);
}

TEST(FrameCount, TakesWhatTheCaptureToolTakes) {
    struct Case {
        const char* text;
        uint32_t frames;  // 0 where refused
    };
    // Several refused values catch a count cut to 32 bits: 4294967596 is 2^32 + 300 and would pass
    // as 300.
    const Case cases[] = {
        {"1", 1},
        {"300", 300},
        {"100000000", MAX_FRAME_COUNT},
        {"0", 0},
        {"100000001", 0},
        {"4294967296", 0},
        {"4294967596", 0},
        {"99999999999", 0},
        {"18446744073709551615", 0},
        {"18446744073709551616", 0},
        {"12345678901234567", 0},
        {"", 0},
        {"abc", 0},
        {"-5", 0},
        {"-0", 0},
        {"+5", 5},
        {"+-5", 0},
        {"-+5", 0},
        {" 5", 5},
        {"\t\n\v\f\r 7", 7},
        {"5 ", 0},
        {"5\n", 0},
        {" ", 0},
        {"+", 0},
        {"0x10", 16},
        {"0X1f", 31},
        {" +0x5F5E100", MAX_FRAME_COUNT},
        {"0x", 0},
        {"0xg", 0},
        {"0x-1", 0},
        {"010", 8},
        {"08", 0},
        {"0000000000000000000000000000000000000012", 10},
        {"1e3", 0},
        {"1_000", 0},
        {"1.5", 0},
        {"١", 0},
        // strtoull's negative is the count modulo 2^64.
        {"-18446744073709551615", 1},
        {"-18446744073709551614", 2},
        {"-0xFFFFFFFFFFFFFFFF", 1},
        {"-18446744073709551616", 0},
        {"-18446744073609551616", MAX_FRAME_COUNT},
        {"-18446744073609551615", 0},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        SCOPED_TRACE("\"" + text + "\"");
        // A value no case expects, to show that a refused text leaves `frames` as it was.
        uint32_t frames = 12345;
        const bool taken = parse_frame_count(text.data(), text.size(), frames);
        EXPECT_EQ(taken, capture_takes_frames(text)) << "the capture tool disagrees";
        EXPECT_EQ(taken, c.frames != 0);
        EXPECT_EQ(frames, taken ? c.frames : 12345u);
    }
}

TEST(FrameCount, ReadsOnlyTheLengthGiven) {
    uint32_t frames = 0;
    // The "x" lies past the length, so it must not spoil the 12.
    EXPECT_TRUE(parse_frame_count("12x", 2, frames));
    EXPECT_EQ(frames, 12u);
    EXPECT_FALSE(parse_frame_count("0x1", 2, frames)) << "0x and no digit in the length";
}

}  // namespace
