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

KeyPress read_key_press(WPARAM virtual_key, LPARAM flags, bool ctrl, bool alt) {
    if ((flags & KEY_WAS_DOWN) != 0 || is_modifier(virtual_key)) return {};
    // Ctrl+Pause is VK_CANCEL on Windows; some keyboard layers (Wine's X11
    // one among them) may still give VK_PAUSE with Ctrl held.
    if (virtual_key == VK_CANCEL || (virtual_key == VK_PAUSE && ctrl))
        return {KeyPress::ctrl_break, 0};
    if (alt && virtual_key == VK_RETURN) return {KeyPress::toggle_fullscreen, 0};
    if (alt && (virtual_key == VK_F4 || virtual_key == VK_SPACE || virtual_key == VK_TAB ||
                virtual_key == VK_ESCAPE))
        return {KeyPress::system, 0};
    const auto scan = static_cast<uint16_t>(((flags >> SCAN_CODE_SHIFT) & SCAN_CODE_MASK) | 0x01);
    const UINT character = MapVirtualKeyW(static_cast<UINT>(virtual_key), MAPVK_VK_TO_CHAR);
    const auto low = static_cast<uint16_t>(character > 0 && character < 0x80 ? character : 0);
    return {KeyPress::machine_key, static_cast<uint16_t>(scan << 8 | low)};
}

}  // namespace desktop
