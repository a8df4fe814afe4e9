#include "win32_keys.h"

namespace desktop {

namespace {

// WM_KEYDOWN's flags: the key was already down (a repeat), and its scan code.
constexpr LPARAM KEY_WAS_DOWN = 1 << 30;
constexpr int SCAN_CODE_SHIFT = 16;
constexpr LPARAM SCAN_CODE_MASK = 0xFF;

bool is_modifier(WPARAM key) {
    switch (key) {
        case VK_SHIFT:
        case VK_LSHIFT:
        case VK_RSHIFT:
        case VK_CONTROL:
        case VK_LCONTROL:
        case VK_RCONTROL:
        case VK_MENU:
        case VK_LMENU:
        case VK_RMENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL:
            return true;
        default:
            return false;
    }
}

}  // namespace

KeyAction read_key_press(WPARAM virtual_key, LPARAM flags, bool ctrl, bool alt) {
    KeyFacts key;
    key.repeat = (flags & KEY_WAS_DOWN) != 0;
    key.modifier = is_modifier(virtual_key);
    switch (virtual_key) {
        // Ctrl+Pause is VK_CANCEL on Windows; some keyboard layers (Wine's
        // X11 one among them) may still give VK_PAUSE with Ctrl held.
        case VK_CANCEL:
        case VK_PAUSE:
            key.role = KeyFacts::break_key;
            break;
        case VK_RETURN:
            key.role = KeyFacts::enter;
            break;
        case VK_F4:
        case VK_SPACE:
        case VK_TAB:
        case VK_ESCAPE:
            key.role = KeyFacts::system;
            break;
        default:
            break;
    }
    key.ctrl = ctrl || virtual_key == VK_CANCEL;
    key.alt = alt;
    key.scan = static_cast<uint8_t>((flags >> SCAN_CODE_SHIFT) & SCAN_CODE_MASK);
    key.character = MapVirtualKeyW(static_cast<UINT>(virtual_key), MAPVK_VK_TO_CHAR);
    return classify_key(key);
}

}  // namespace desktop
