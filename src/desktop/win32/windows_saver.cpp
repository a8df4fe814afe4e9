// The screensaver in Win32. Full screen: a topmost window on each monitor,
// each showing the one machine's frame at 4:3 on black, the cursor hidden,
// ended by the user as Windows' savers are. Preview: a child filling the
// window the Display Settings give, ended when that window goes.
#include "windows_saver.h"

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "desktop/loop/machine_loop.h"
#include "front_end/presenter.h"
#include "front_end/rgb.h"
#include "win32_picture.h"

namespace desktop {

namespace {

constexpr wchar_t SAVER_CLASS[] = L"starfield saver";
// A mouse that moves by more than this from where it was at the start ends
// the saver: less is a table's tremor, which should not.
constexpr int MOUSE_SLACK_PIXELS = 4;

class SaverScreens;

// One window the saver draws into.
struct SaverWindow {
    SaverWindow(SaverScreens* owner, bool square_pixels)
        : screens(owner), presenter(square_pixels) {}
    SaverScreens* screens;
    HWND window = nullptr;
    Win32Picture picture;
    front_end::Presenter presenter;
};

class SaverScreens final : public Screen {
  public:
    SaverScreens(const Settings& settings, HWND preview_parent)
        : settings_(settings), parent_(preview_parent) {}
    ~SaverScreens() override {
        for (const auto& w : windows_)
            if (w->window != nullptr && IsWindow(w->window)) DestroyWindow(w->window);
        if (cursor_hidden_) ShowCursor(TRUE);
    }
    SaverScreens(const SaverScreens&) = delete;
    SaverScreens& operator=(const SaverScreens&) = delete;

    // Makes the windows: one a monitor, or the preview's child.
    bool open();

    // A new run's mode 13h clears the window: all of it is drawn anew.
    void mode_set(const pc::Machine&) override {
        for (const auto& w : windows_) w->presenter.redraw_all();
    }
    void show(const pc::Machine& m) override {
        const auto palette = pc::dac_palette_to_argb(m.dac);
        for (const auto& w : windows_)
            if (w->window != nullptr)
                w->presenter.present(
                    w->picture,
                    {m.video_memory, palette.data(), {vga::SCREEN_WIDTH, vga::SCREEN_HEIGHT}});
    }
    bool take_input(pc::Machine&) override;
    void wait(int timeout_ms, bool) override { timer_.wait(timeout_ms); }
    bool gone() const override { return ended_; }

  private:
    static BOOL CALLBACK add_monitor(HMONITOR, HDC, LPRECT area, LPARAM screens);
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(SaverWindow& w, UINT message, WPARAM wp, LPARAM lp);
    bool make_window(const RECT& area);

    Settings settings_;
    HWND parent_;
    std::vector<std::unique_ptr<SaverWindow>> windows_;
    FrameTimer timer_;
    POINT cursor_start_{};
    bool cursor_known_ = false;
    bool cursor_hidden_ = false;
    bool ended_ = false;
};

BOOL CALLBACK SaverScreens::add_monitor(HMONITOR, HDC, LPRECT area, LPARAM screens) {
    reinterpret_cast<SaverScreens*>(screens)->make_window(*area);
    return TRUE;
}

bool SaverScreens::make_window(const RECT& area) {
    auto w = std::make_unique<SaverWindow>(this, settings_.square_pixels);
    const bool preview = parent_ != nullptr;
    // Full screen: above other windows and out of the taskbar.
    const DWORD style = preview ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE;
    const DWORD ex_style = preview ? 0 : WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    w->window = CreateWindowExW(ex_style, SAVER_CLASS, L"starfield", style, area.left, area.top,
                                area.right - area.left, area.bottom - area.top, parent_, nullptr,
                                GetModuleHandleW(nullptr), w.get());
    if (w->window == nullptr) return false;
    windows_.push_back(std::move(w));
    return true;
}

bool SaverScreens::open() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_OWNDC;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = SAVER_CLASS;
    if (RegisterClassExW(&window_class) == 0) return false;
    if (parent_ != nullptr) {
        RECT client{};
        GetClientRect(parent_, &client);
        return make_window(client);
    }
    EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(this));
    if (windows_.empty()) return false;
    ShowCursor(FALSE);
    cursor_hidden_ = true;
    SetForegroundWindow(windows_.front()->window);
    return true;
}

LRESULT CALLBACK SaverScreens::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    auto* saver_window = window_owner<SaverWindow>(window, message, l);
    if (saver_window == nullptr) return DefWindowProcW(window, message, w, l);
    if (message == WM_NCDESTROY) {
        saver_window->window = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        return DefWindowProcW(window, message, w, l);
    }
    // Set from the first message, as CreateWindowExW has not returned yet.
    saver_window->window = window;
    saver_window->picture.attach(window);
    return saver_window->screens->handle(*saver_window, message, w, l);
}

LRESULT SaverScreens::handle(SaverWindow& w, UINT message, WPARAM wp, LPARAM lp) {
    const bool preview = parent_ != nullptr;
    switch (message) {
        case WM_PAINT:
            w.picture.paint();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_SIZE:
            w.presenter.redraw_all();
            return 0;
        case WM_DESTROY:
            // The preview's parent destroys its children with it.
            if (preview) ended_ = true;
            return 0;
        case WM_SETCURSOR:
            if (!preview) {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        case WM_CLOSE:
            ended_ = true;
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            if (!preview) {
                ended_ = true;
                return 0;
            }
            break;
        case WM_MOUSEMOVE:
            if (!preview) {
                POINT at{};
                GetCursorPos(&at);
                // Where the first report puts it is the start: the cursor's
                // place read before the windows came may be stale (Wine
                // learns it from the X server's events).
                if (!cursor_known_) {
                    cursor_start_ = at;
                    cursor_known_ = true;
                }
                if (std::abs(at.x - cursor_start_.x) > MOUSE_SLACK_PIXELS ||
                    std::abs(at.y - cursor_start_.y) > MOUSE_SLACK_PIXELS)
                    ended_ = true;
                return 0;
            }
            break;
        default:
            break;
    }
    return DefWindowProcW(w.window, message, wp, lp);
}

bool SaverScreens::take_input(pc::Machine&) {
    pump_messages();
    if (parent_ != nullptr && !IsWindow(parent_)) ended_ = true;
    bool redraw = false;
    if (parent_ != nullptr && !ended_ && !windows_.empty() && windows_.front()->window != nullptr) {
        // The preview follows its parent's size.
        RECT parent{}, child{};
        GetClientRect(parent_, &parent);
        GetClientRect(windows_.front()->window, &child);
        if (parent.right != child.right || parent.bottom != child.bottom) {
            MoveWindow(windows_.front()->window, 0, 0, parent.right, parent.bottom, FALSE);
            redraw = true;
        }
    }
    return redraw;
}

// /c: what the saver is, and that it has no settings.
int show_settings(HWND owner) {
    MessageBoxW(owner,
                L"starfield: stars stream out of the middle of the screen behind a shaded "
                L"logo.\n\nThis screensaver has no settings.",
                L"starfield", MB_OK | MB_ICONINFORMATION);
    return 0;
}

}  // namespace

int run_windows_saver(const Settings& settings, const SaverRequest& request) {
    const auto window = reinterpret_cast<HWND>(request.window);
    if (request.window != 0 && !IsWindow(window)) {
        tell_user(request.window_text + " is not a window");
        return 2;
    }
    if (request.mode == SaverMode::settings) return show_settings(window);
    SaverScreens screens(settings, request.mode == SaverMode::preview ? window : nullptr);
    if (!screens.open()) {
        // The preview's window can go while the child is being made in it,
        // which then fails: ended as a saver is when its window goes.
        if (request.mode == SaverMode::preview && !IsWindow(window)) return 0;
        tell_user("cannot open the screensaver's window (Windows error " +
                  std::to_string(GetLastError()) + ")");
        return 1;
    }
    Console console;
    const int status = run_saver(screens, console, settings);
    // Ended as a saver is, by the user or the preview's window going.
    return screens.gone() ? 0 : status;
}

}  // namespace desktop
