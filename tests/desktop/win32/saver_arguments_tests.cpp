/*
 * Checks how a screensaver's command line becomes a mode, a window handle and the handle's text,
 * or else one line of error. Both tests walk a table of argument lists through the same helper,
 * which puts a program name in front and calls read_saver_request. The first table holds the
 * accepted spellings and compares every field of its rows; the second holds refused ones and
 * compares the whole message. A change to the wording of an error therefore has to be made here as
 * well.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/win32/saver_arguments.h"

namespace {

using desktop::SaverMode;
using desktop::SaverRequest;

// Used for the failure trace only. Arguments are joined by single spaces without quotes, so an
// empty argument shows as a trailing space and {"/p", " 5"} shows two spaces in a row.
std::string command_of(const std::vector<const char*>& arguments) {
    std::string line = "starfield.scr";
    for (const char* argument : arguments) line += std::string(" ") + argument;
    return line;
}

// Builds the argument array as main would get it, with the program name at index 0, so that the
// options start at index 1. The pointers are borrowed from the caller, and the array itself lives
// only until this call returns.
bool read(const std::vector<const char*>& arguments, SaverRequest& request, std::string& error) {
    std::vector<const char*> argv{"starfield.scr"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return desktop::read_saver_request(static_cast<int>(argv.size()), argv.data(), request, error);
}

TEST(SaverArguments, WindowsWaysOfAskingAreRead) {
    struct Case {
        std::vector<const char*> arguments;
        SaverMode mode;
        std::uintptr_t window;
        const char* window_text;
    };
    // The window text is the handle as it was typed, so "0x1A2b" keeps its mixed case while the
    // number is 0x1A2B. The longest handle is 2^64 - 1, which equals UINTPTR_MAX where pointers
    // have 64 bits.
    const Case cases[] = {
        // No argument: the settings, as when the file is opened.
        {{}, SaverMode::settings, 0, ""},
        {{"/s"}, SaverMode::full_screen, 0, ""},
        {{"/S"}, SaverMode::full_screen, 0, ""},
        {{"-s"}, SaverMode::full_screen, 0, ""},
        {{"/p", "1234"}, SaverMode::preview, 1234, "1234"},
        {{"/P", "1234"}, SaverMode::preview, 1234, "1234"},
        {{"-p", "1234"}, SaverMode::preview, 1234, "1234"},
        {{"/p:1234"}, SaverMode::preview, 1234, "1234"},
        {{"/p", "0x1A2b"}, SaverMode::preview, 0x1A2B, "0x1A2b"},
        // Decimal as Windows writes it: a leading 0 is no octal.
        {{"/p", "010"}, SaverMode::preview, 10, "010"},
        // Handles are 64 bits wide on 64-bit Windows.
        {{"/p", "18446744073709551615"}, SaverMode::preview, UINTPTR_MAX, "18446744073709551615"},
        {{"/c"}, SaverMode::settings, 0, ""},
        {{"/C"}, SaverMode::settings, 0, ""},
        {{"-c"}, SaverMode::settings, 0, ""},
        {{"/c:4567"}, SaverMode::settings, 4567, "4567"},
        {{"/c", "4567"}, SaverMode::settings, 4567, "4567"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(command_of(c.arguments));
        SaverRequest request;
        request.window = 99;  // read_saver_request starts afresh
        // Filled beforehand, so that the check below shows that success empties it.
        std::string error = "left over";
        ASSERT_TRUE(read(c.arguments, request, error)) << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(request.mode, c.mode);
        EXPECT_EQ(request.window, c.window);
        EXPECT_EQ(request.window_text, c.window_text);
    }
}

TEST(SaverArguments, AnythingElseIsOneLineNamingIt) {
    struct Case {
        std::vector<const char*> arguments;
        const char* error;
    };
    // The long number is 2^64, one more than the largest handle accepted above: it must be refused
    // rather than wrap round to 0.
    const Case cases[] = {
        {{"/p"}, "/p needs the handle of the window to draw into"},
        {{"/p:"}, "\"\" is not a window handle: give a number"},
        {{"/p", "window"}, "\"window\" is not a window handle: give a number"},
        {{"/p", "-5"}, "\"-5\" is not a window handle: give a number"},
        {{"/p", "+5"}, "\"+5\" is not a window handle: give a number"},
        {{"/p", " 5"}, "\" 5\" is not a window handle: give a number"},
        {{"/p", "12ab"}, "\"12ab\" is not a window handle: give a number"},
        {{"/p", "0x"}, "\"0x\" is not a window handle: give a number"},
        {{"/p", "0xg"}, "\"0xg\" is not a window handle: give a number"},
        {{"/p", "18446744073709551616"},
         "\"18446744073709551616\" is not a window handle: give a number"},
        {{"/c:x"}, "\"x\" is not a window handle: give a number"},
        {{"/s:1"}, "\"/s:1\" is not a screensaver's option: give /s, /p HWND or /c"},
        {{"/s", "1"}, "\"1\" is more than a screensaver takes"},
        {{"/p", "1", "2"}, "\"2\" is more than a screensaver takes"},
        {{"/a"}, "\"/a\" is not a screensaver's option: give /s, /p HWND or /c"},
        {{"/save"}, "\"/save\" is not a screensaver's option: give /s, /p HWND or /c"},
        {{"s"}, "\"s\" is not a screensaver's option: give /s, /p HWND or /c"},
        {{"/"}, "\"/\" is not a screensaver's option: give /s, /p HWND or /c"},
        {{""}, "\"\" is not a screensaver's option: give /s, /p HWND or /c"},
        // Control characters shown, the message still one line.
        {{"/x\n2"}, "\"/x\\x0A2\" is not a screensaver's option: give /s, /p HWND or /c"},
        {{"/p", "1\r"}, "\"1\\x0D\" is not a window handle: give a number"},
        {{"/s", "\x7f"}, "\"\\x7F\" is more than a screensaver takes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(command_of(c.arguments));
        SaverRequest request;
        std::string error;
        // After a refusal only the message is compared; what the request then holds is left open.
        EXPECT_FALSE(read(c.arguments, request, error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
