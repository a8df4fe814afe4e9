// The window as the PC's screen, in Win32: the same picture as the Linux
// window (4:3 or square, black bars, the sharp scaler), the same keys,
// close button, Alt+Enter and text screen at the end.
#include "windows_window.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <vector>

#include "desktop/loop/machine_loop.h"
#include "front_end/closing_text_screen.h"
#include "front_end/picture_layout.h"
#include "front_end/presenter.h"
#include "front_end/rgb.h"
#include "front_end/text_screen.h"
#include "win32_keys.h"
#include "win32_picture.h"

namespace desktop {

namespace {

constexpr wchar_t WINDOW_CLASS[] = L"starfield";
constexpr int MIN_CLIENT_WIDTH = 160, MIN_CLIENT_HEIGHT = 100;
constexpr DWORD WINDOWED_STYLE = WS_OVERLAPPEDWINDOW;
constexpr DWORD FULLSCREEN_STYLE = WS_POPUP;
// Posted to put a fullscreen window back on its monitor's rectangle.
constexpr UINT FILL_MONITOR_MESSAGE = WM_APP + 1;
// How often a fullscreen window is put back after something else sized it.
constexpr int FILL_MONITOR_RETRIES = 3;

class Win32WindowScreen final : public Screen, private ClosingWindow {
  public:
    explicit Win32WindowScreen(const Settings& settings)
        : settings_(settings), presenter_(settings.square_pixels) {}
    ~Win32WindowScreen() override {
        if (window_ != nullptr) DestroyWindow(window_);
    }
    Win32WindowScreen(const Win32WindowScreen&) = delete;
    Win32WindowScreen& operator=(const Win32WindowScreen&) = delete;

    // Makes and shows the window; false when Windows refuses.
    bool open();

    void mode_set(const pc::Machine&) override { presenter_.redraw_all(); }
    void show(const pc::Machine& m) override {
        presenter_.present(picture_, {m.video_memory,
                                      pc::dac_palette_to_argb(m.dac).data(),
                                      {vga::SCREEN_WIDTH, vga::SCREEN_HEIGHT}});
    }
    bool take_input(pc::Machine& m) override;
    void wait(int timeout_ms, bool) override { timer_.wait(timeout_ms); }
    double display_hz() const override { return display_hz_; }
    // The text screen until a key, a click, the close button or five
    // seconds; not after the close button ended the run.
    void program_ended(const pc::Machine& m) override;

  private:
    double now_s() override;
    void show_text(const uint8_t* indices) override {
        presenter_.present(picture_,
                           {indices, TEXT_PALETTE.argb, TEXT_SCREEN_SIZE, TextPalette::COLOURS});
    }
    Events wait_for_events(int timeout_ms) override;
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(UINT message, WPARAM w, LPARAM l);
    void toggle_fullscreen();
    // Under Wine a window manager may size the window late, from before the
    // last change (its frame taken away after the style changed), and Wine
    // follows it: a fullscreen window so sized is put back on its monitor,
    // a few times at most so as never to fight a window manager for good.
    // Windows itself never does so, and this then does nothing.
    void keep_filling_monitor();

    Settings settings_;
    HWND window_ = nullptr;
    Win32Picture picture_;
    front_end::Presenter presenter_;
    FrameTimer timer_;
    double display_hz_ = 0;
    // What the window procedure saw since take_input last looked.
    std::vector<uint16_t> keystrokes_;
    bool ctrl_break_ = false;
    bool clicked_ = false;
    bool closed_ = false;
    bool redraw_ = false;
    bool fullscreen_ = false;
    RECT monitor_{};  // the monitor's rectangle, while fullscreen
    int fill_monitor_retries_ = 0;
    WINDOWPLACEMENT windowed_{};
};

bool Win32WindowScreen::open() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    // CS_OWNDC: the window keeps one device context, got once a frame.
    window_class.style = CS_OWNDC;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // No background brush: every pixel of the client area is the picture's.
    window_class.lpszClassName = WINDOW_CLASS;
    if (RegisterClassExW(&window_class) == 0) return false;

    // Where the work area is unknown, the largest first size, unframed.
    const Size largest = first_window_size(settings_.square_pixels, {INT_MAX, INT_MAX});
    RECT work{0, 0, largest.width, largest.height};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // A window without a menu has borders of one thickness at any size.
    RECT borders{};
    AdjustWindowRectEx(&borders, WINDOWED_STYLE, FALSE, 0);
    const Size frame{borders.right - borders.left, borders.bottom - borders.top};
    const Size client = first_window_size(settings_.square_pixels,
                                          {work.right - work.left, work.bottom - work.top}, frame);
    const int width = client.width + frame.width, height = client.height + frame.height;
    const int x = work.left + std::max(0L, (work.right - work.left - width) / 2);
    const int y = work.top + std::max(0L, (work.bottom - work.top - height) / 2);
    window_ = CreateWindowExW(0, WINDOW_CLASS, L"starfield", WINDOWED_STYLE, x, y, width, height,
                              nullptr, nullptr, instance, this);
    if (window_ == nullptr) return false;
    if (settings_.fullscreen) toggle_fullscreen();
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);

    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    // 0 and 1 stand for the hardware's default rate, which is unknown.
    if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1)
        display_hz_ = mode.dmDisplayFrequency;
    return true;
}

LRESULT CALLBACK Win32WindowScreen::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    auto* screen = window_owner<Win32WindowScreen>(window, message, l);
    // Messages before WM_NCCREATE (WM_GETMINMAXINFO) have no screen yet.
    if (screen == nullptr) return DefWindowProcW(window, message, w, l);
    // Set from the first message, as CreateWindowExW has not returned yet.
    screen->window_ = window;
    screen->picture_.attach(window);
    return screen->handle(message, w, l);
}

LRESULT Win32WindowScreen::handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_CLOSE:
            // The close button ends the run as a key would; the window stays
            // until the program is done with it.
            closed_ = true;
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            const KeyAction key =
                read_key_press(w, l, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0);
            switch (key.kind) {
                case KeyAction::none:
                    break;
                case KeyAction::toggle_fullscreen:
                    toggle_fullscreen();
                    return 0;
                case KeyAction::ctrl_break:
                    ctrl_break_ = true;
                    return 0;
                case KeyAction::machine_key:
                    keystrokes_.push_back(key.keystroke);
                    return 0;
                case KeyAction::system:
                    // Alt+F4 and the like: Windows' own.
                    return DefWindowProcW(window_, message, w, l);
            }
            return 0;
        }
        case WM_SYSCHAR:
            // Alt+key is a keystroke here, not a menu's mnemonic (no beep).
            if (GetKeyState(VK_MENU) < 0 && w != VK_SPACE) return 0;
            break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            clicked_ = true;
            return 0;
        case WM_SETCURSOR:
            if (fullscreen_ && LOWORD(l) == HTCLIENT) {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        case WM_GETMINMAXINFO: {
            RECT frame{0, 0, MIN_CLIENT_WIDTH, MIN_CLIENT_HEIGHT};
            AdjustWindowRectEx(&frame, WINDOWED_STYLE, FALSE, 0);
            auto* limits = reinterpret_cast<MINMAXINFO*>(l);
            limits->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
            return 0;
        }
        case WM_SIZE:
            redraw_ = true;
            keep_filling_monitor();
            return 0;
        case FILL_MONITOR_MESSAGE:
            if (fullscreen_)
                SetWindowPos(window_, HWND_TOP, monitor_.left, monitor_.top,
                             monitor_.right - monitor_.left, monitor_.bottom - monitor_.top,
                             SWP_NOOWNERZORDER);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // painted whole by WM_PAINT
        case WM_PAINT:
            picture_.paint();
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window_, message, w, l);
}

void Win32WindowScreen::toggle_fullscreen() {
    if (!fullscreen_) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        windowed_.length = sizeof windowed_;
        if (!GetWindowPlacement(window_, &windowed_) ||
            !GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor))
            return;
        const RECT& r = monitor_ = monitor.rcMonitor;
        fill_monitor_retries_ = FILL_MONITOR_RETRIES;
        SetWindowLongPtrW(window_, GWL_STYLE,
                          FULLSCREEN_STYLE | (GetWindowLongPtrW(window_, GWL_STYLE) & WS_VISIBLE));
        SetWindowPos(window_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
        fullscreen_ = true;
    } else {
        SetWindowLongPtrW(window_, GWL_STYLE,
                          WINDOWED_STYLE | (GetWindowLongPtrW(window_, GWL_STYLE) & WS_VISIBLE));
        SetWindowPlacement(window_, &windowed_);
        SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        fullscreen_ = false;
    }
    redraw_ = true;
}

void Win32WindowScreen::keep_filling_monitor() {
    RECT now{};
    if (!fullscreen_ || fill_monitor_retries_ == 0 || !GetWindowRect(window_, &now) ||
        EqualRect(&now, &monitor_))
        return;
    --fill_monitor_retries_;
    PostMessageW(window_, FILL_MONITOR_MESSAGE, 0, 0);
}

bool Win32WindowScreen::take_input(pc::Machine& m) {
    pump_messages();
    for (const uint16_t keystroke : keystrokes_) m.press_key(keystroke);
    keystrokes_.clear();
    if (ctrl_break_) m.press_ctrl_break();
    ctrl_break_ = false;
    if (clicked_ || closed_) m.press_key(pc::ENTER_KEYSTROKE);
    clicked_ = false;
    const bool redraw = redraw_;
    if (redraw) presenter_.redraw_all();
    redraw_ = false;
    return redraw;
}

double Win32WindowScreen::now_s() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

ClosingWindow::Events Win32WindowScreen::wait_for_events(int timeout_ms) {
    timer_.wait(timeout_ms);
    pump_messages();
    Events events;
    events.end = closed_ || clicked_ || ctrl_break_ || !keystrokes_.empty();
    if (redraw_) {
        presenter_.redraw_all();
        redraw_ = false;
        events.redraw = true;
    }
    return events;
}

void Win32WindowScreen::program_ended(const pc::Machine& m) {
    if (closed_) return;
    keystrokes_.clear();
    ctrl_break_ = clicked_ = false;
    presenter_.redraw_all();
    show_closing_text_screen(m, *this);
}

}  // namespace

int run_in_windows_window(const Settings& settings) {
    Win32WindowScreen screen(settings);
    if (!screen.open()) {
        tell_user("cannot open a window (Windows error " + std::to_string(GetLastError()) + ")");
        return 1;
    }
    // No terminal and no signals: Ctrl+Break comes through the window.
    Console console;
    return run_machine(screen, console, settings);
}

}  // namespace desktop
