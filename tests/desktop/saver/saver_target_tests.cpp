// Where the screensaver draws: the window XScreenSaver names, read from the
// arguments and the environment (find_saver_target).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/saver/saver_target.h"

namespace {

// Runs find_saver_target over two tables: command lines and variables that should yield a target
// or none, and ones that should yield an error. Each row becomes an argv and a lambda standing in
// for the environment, so the variables of the process running the tests play no part. The first
// table also fixes the precedence: an id among the arguments beats the variable, and either beats
// --root. The second expects a message that opens with the given text and stays on one line.
TEST(SaverTarget, FindsTheWindowAsXScreenSaverNamesIt) {
    struct Case {
        const char* what;
        std::vector<const char*> arguments;
        const char* environment;  // XSCREENSAVER_WINDOW, or null
        // False where neither an id nor a root option was found, which is no error: the message
        // stays empty in those rows too.
        bool wanted;
        // True only where a root option stands without an id; with the variable set as well,
        // --root leaves this false.
        bool root;
        unsigned long id;
        // Rows with no id leave this out and so expect an empty string.
        const char* given = "";  // the id as it was written, for messages
    };
    // Only a 0x or 0X prefix switches to base 16, so 010 is 10 and not octal 8. 0xdeadbeef is
    // 3735928559, above the largest 32-bit signed int, so an id has to be handled as unsigned.
    const Case cases[] = {
        {"nothing", {"a", "b"}, nullptr, false, false, 0},
        {"an empty variable", {}, "", false, false, 0},
        {"the saver's variable", {}, "0x1a00007", true, false, 0x1a00007, "0x1a00007"},
        {"the variable with --root, as XScreenSaver 6 starts a hack",
         {"--root"},
         "0x1a00007",
         true,
         false,
         0x1a00007,
         "0x1a00007"},
        {"--root alone", {"--root"}, nullptr, true, true, 0},
        {"-root", {"-root"}, nullptr, true, true, 0},
        {"--window-id in decimal", {"--window-id", "1234"}, nullptr, true, false, 1234, "1234"},
        {"-window-id before the variable",
         {"-window-id", "0x42"},
         "0x99",
         true,
         false,
         0x42,
         "0x42"},
        {"--window-id before --root",
         {"--window-id", "0x42", "--root"},
         nullptr,
         true,
         false,
         0x42,
         "0x42"},
        {"--window-id=ID",
         {"--window-id=0xdeadbeef"},
         nullptr,
         true,
         false,
         0xdeadbeef,
         "0xdeadbeef"},
        {"-window-id=ID", {"-window-id=77"}, nullptr, true, false, 77, "77"},
        {"hexadecimal in capitals",
         {"--window-id", "0X1A00007"},
         nullptr,
         true,
         false,
         0x1a00007,
         "0X1A00007"},
        {"a leading zero is still decimal", {"--window-id=010"}, nullptr, true, false, 10, "010"},
        {"the last --window-id counts",
         {"--window-id=5", "--window-id", "6"},
         nullptr,
         true,
         false,
         6,
         "6"},
        {"other arguments ignored", {"--rooty", "root", "x"}, nullptr, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows hold only what follows the program's name, which main's argv carries first.
        std::vector<const char*> argv{"starfield"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::string error;
        const desktop::SaverTarget target = desktop::find_saver_target(
            static_cast<int>(argv.size()), argv.data(),
            [&](const char* name) {
                // The contents are compared through std::string, since == on two char pointers
                // would compare addresses. Any other name gets null, as an unset variable does.
                return std::string(name) == "XSCREENSAVER_WINDOW" ? c.environment : nullptr;
            },
            error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(target.wanted, c.wanted);
        EXPECT_EQ(target.root, c.root);
        // With the root window chosen, id and given are left unchecked.
        if (!c.root) {
            EXPECT_EQ(target.id, c.id);
            // The spelling survives the parsing: 0X1A00007 keeps its capitals here while id
            // compares as a number.
            EXPECT_EQ(target.given, c.given);
        }
    }
}

TEST(SaverTarget, NamesAnIdThatIsNoWindow) {
    struct Case {
        std::vector<const char*> arguments;
        const char* environment;
        // Only the beginning of the message; more text may follow it.
        const char* error;
    };
    // A faulty option is an error even with a good variable set, as the row with 0x42 shows, and
    // the message joins name and value with = even when they came as two arguments. strtoul by
    // itself would skip the blank in " 5" and take the minus in "-5", so a parser built on it
    // needs its own check for both. 0x100000000 is the first value past 32 bits.
    const Case cases[] = {
        {{"--window-id"}, nullptr, "--window-id needs a window's id: --window-id ID"},
        {{"--window-id="}, nullptr, "--window-id needs a window's id: --window-id ID"},
        {{"-window-id"}, "0x42", "-window-id needs a window's id: -window-id ID"},
        {{"--window-id=zz"}, nullptr, "--window-id=zz is not a window"},
        {{"--window-id", "3735928559x"}, nullptr, "--window-id=3735928559x is not a window"},
        {{"--window-id", "0x"}, nullptr, "--window-id=0x is not a window"},
        {{"--window-id", "0x-5"}, nullptr, "--window-id=0x-5 is not a window"},
        {{"--window-id", " 5"}, nullptr, "--window-id= 5 is not a window"},
        {{"--window-id", "99999999999999999999999"},
         nullptr,
         "--window-id=99999999999999999999999 is not a window"},
        {{"--window-id", "zz"}, nullptr, "--window-id=zz is not a window"},
        {{"--window-id", "-5"}, nullptr, "--window-id=-5 is not a window"},
        {{"--window-id", "0"}, nullptr, "--window-id=0 is not a window"},
        {{"--window-id", "0x42z"}, nullptr, "--window-id=0x42z is not a window"},
        {{"--window-id", "0x100000000"}, nullptr, "--window-id=0x100000000 is not a window"},
        {{}, "window", "XSCREENSAVER_WINDOW=window is not a window"},
        {{}, "010x", "XSCREENSAVER_WINDOW=010x is not a window"},
        // Control characters shown, not sent to the terminal.
        {{"--window-id", "1\n\x1b[2J"}, nullptr, "--window-id=1\\x0A\\x1B[2J is not a window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Unlike main's argv, this one has no null after the last argument, so only the count
        // marks the end. A --window-id in last place must not read on for its value.
        std::vector<const char*> argv{"starfield"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::string error;
        const desktop::SaverTarget target = desktop::find_saver_target(
            static_cast<int>(argv.size()), argv.data(), [&](const char*) { return c.environment; },
            error);
        // A bad id still counts as a request, so wanted alone does not mean that id can be used.
        EXPECT_TRUE(target.wanted);
        // Searching backwards from position 0 can match only at the start, so 0 means the message
        // begins with the text and npos that it does not.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
}

}  // namespace
