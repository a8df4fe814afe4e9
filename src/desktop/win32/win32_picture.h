// What the Windows screens share: a window's picture drawn by the presenter
// into a 32-bit DIB section and copied to the window where it changed, the
// wait for the next frame, and a message where one can be seen.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "front_end/picture_layout.h"
#include "front_end/presenter.h"

namespace desktop {

// A window's picture: a presenter's target (front_end/presenter.h) of a
// 32-bit DIB section, copied to the window where it changed. GDI only
// copies it, pixel for pixel: never StretchDIBits, whose rounding at uneven
// sizes is not defined, so that the picture is the scaler's on every
// Windows, as on Linux.
class Win32Picture final : public front_end::PixelTarget {
  public:
    Win32Picture() = default;
    ~Win32Picture() override { release(); }
    Win32Picture(const Win32Picture&) = delete;
    Win32Picture& operator=(const Win32Picture&) = delete;

    // The window whose client area the picture fills; before the first
    // present.
    void attach(HWND window) { window_ = window; }
    // WM_PAINT: the window's uncovered part from the picture last drawn,
    // black where there is none yet.
    void paint();

    // The client area's size; nothing while minimised.
    Size size() override;
    bool canvas(Size size, front_end::Canvas& canvas, bool& kept) override;
    // Each copy costs GDI (under Wine, a few hundred a frame were half the
    // program's time) about what a thousand pixels do: near neighbours
    // joined.
    bool takes_merged() const override { return true; }
    void show(scaling::Rects drawn, scaling::Rects merged) override;

  private:
    bool make_buffer(HDC window_dc, int width, int height);
    void release();

    HWND window_ = nullptr;
    HDC memory_dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_bitmap_ = nullptr;
    uint32_t* pixels_ = nullptr;
    int width_ = 0, height_ = 0;
};

// Sleeps until a message arrives for the thread or `timeout_ms` passes, on
// a high-resolution waitable timer where Windows has one (Windows 10 1803
// and later), else on a plain one with the system timer at 1 ms; no busy
// wait either way.
class FrameTimer {
  public:
    FrameTimer();
    ~FrameTimer();
    FrameTimer(const FrameTimer&) = delete;
    FrameTimer& operator=(const FrameTimer&) = delete;
    void wait(int timeout_ms);

  private:
    HANDLE timer_ = nullptr;
    bool raised_resolution_ = false;
};

// Tells Windows that the program draws at the display's own pixels: else,
// at a scale above 100 %, Windows enlarges its windows as bitmaps, which
// blurs what the sharp scaler drew. Before the first window.
void draw_at_display_pixels();

// The object a window procedure serves, `window`'s: the one passed as
// CreateWindowExW's last argument, kept from WM_NCCREATE on; null for the
// messages before it (WM_GETMINMAXINFO).
template <typename Owner>
Owner* window_owner(HWND window, UINT message, LPARAM l) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Reads the thread's queue through the window procedures; true when the
// queue held WM_QUIT.
bool pump_messages();

// One line for the user: on standard error where there is one (a console,
// a script's pipe or file), else in a message box, as a program started
// from Explorer or the Control Panel has none.
void tell_user(const std::string& line);

}  // namespace desktop
