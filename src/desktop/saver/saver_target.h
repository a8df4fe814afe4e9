// Where starfield draws when a screensaver starts it: the window the saver
// blanks the screen with, named as XScreenSaver names it to its hacks.
#pragma once

#include <functional>
#include <string>

namespace desktop {

struct SaverTarget {
    bool wanted = false;   // started as a screensaver
    bool root = false;     // the display's root window (--root alone)
    unsigned long id = 0;  // else the X window of this id
};

// Reads the command line and XSCREENSAVER_WINDOW (through `lookup`, getenv
// or a table in tests, null for a variable not there): `--window-id ID`
// names the window, else XSCREENSAVER_WINDOW does, else `--root` asks for
// the root window. Each option is also taken with one dash, as X programs
// spell them; every other argument is ignored, as the demo takes none.
// Nothing of these: not wanted. An id that is not a window's number
// (decimal, or hexadecimal after 0x) or a --window-id with none gives, in
// `error`, a one-line message naming it.
SaverTarget find_saver_target(int argc, const char* const* argv,
                              const std::function<const char*(const char* name)>& lookup,
                              std::string& error);

}  // namespace desktop
