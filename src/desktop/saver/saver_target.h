// Where starfield draws when a screensaver starts it: the window the saver
// blanks the screen with, named as XScreenSaver names it to its hacks.
#pragma once

#include <functional>
#include <string>

namespace desktop {

struct SaverTarget {
    bool wanted = false;   // started as a screensaver
    bool root = false;     // the display's root window (--root alone)
    unsigned long id = 0;  // else the X window of this id,
    std::string given;     // written so (0x1a00007, 27262983), for messages
};

// Reads the command line and XSCREENSAVER_WINDOW (through `lookup`, getenv
// or a table in tests, null for a variable not there): `--window-id ID` or
// `--window-id=ID` names the window, else XSCREENSAVER_WINDOW does, else
// `--root` asks for the root window. Each option is also taken with one
// dash, as X programs spell them; of several --window-id the last counts;
// every other argument is ignored, as the demo takes none. Nothing of
// these: not wanted. An id is a window's number in decimal (a leading 0
// included: 010 is ten, not octal eight, as no X tool writes octal), or in
// hexadecimal after 0x. One that is not, or a --window-id with no id, gives
// in `error` a one-line message naming it.
SaverTarget find_saver_target(int argc, const char* const* argv,
                              const std::function<const char*(const char* name)>& lookup,
                              std::string& error);

}  // namespace desktop
