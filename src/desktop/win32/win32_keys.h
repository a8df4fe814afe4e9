// A window's key messages as the PC's keyboard and the window take them.
#pragma once

#include <windows.h>

#include <cstdint>

#include "desktop/window_common/key_action.h"

namespace desktop {

// What WM_KEYDOWN or WM_SYSKEYDOWN's (`virtual_key`, `flags`) mean, with
// Ctrl and Alt held or not.
KeyAction read_key_press(WPARAM virtual_key, LPARAM flags, bool ctrl, bool alt);

}  // namespace desktop
