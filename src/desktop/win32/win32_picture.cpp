#include "win32_picture.h"

#include <mmsystem.h>

#include <cstdio>

namespace desktop {

namespace {

// Windows 10 1803's timer that keeps to the requested time rather than the
// system's tick; older headers do not name it.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
constexpr DWORD CREATE_WAITABLE_TIMER_HIGH_RESOLUTION = 0x00000002;
#endif
// A relative due time for SetWaitableTimer is negative, in 100 ns units.
constexpr LONGLONG TIMER_UNITS_PER_MS = 10'000;
// The system timer's period for the plain timer's fallback.
constexpr UINT FALLBACK_TIMER_PERIOD_MS = 1;

}  // namespace

void Win32Picture::release() {
    if (memory_dc_ != nullptr) {
        SelectObject(memory_dc_, old_bitmap_);
        DeleteDC(memory_dc_);
    }
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    memory_dc_ = nullptr;
    bitmap_ = nullptr;
    pixels_ = nullptr;
    width_ = height_ = 0;
}

bool Win32Picture::make_buffer(HDC window_dc, int width, int height) {
    release();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first, as the scaler writes
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;  // 0x00RRGGBB words: the scaler's pixels
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(window_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap_ == nullptr) return false;
    memory_dc_ = CreateCompatibleDC(window_dc);
    if (memory_dc_ == nullptr) {
        release();
        return false;
    }
    old_bitmap_ = SelectObject(memory_dc_, bitmap_);
    pixels_ = static_cast<uint32_t*>(bits);
    width_ = width;
    height_ = height;
    return true;
}

Size Win32Picture::size() {
    RECT client{};
    if (!GetClientRect(window_, &client)) return {};
    return {client.right - client.left, client.bottom - client.top};
}

bool Win32Picture::canvas(Size size, front_end::Canvas& canvas, bool& kept) {
    if (size.width != width_ || size.height != height_ || pixels_ == nullptr) {
        HDC window_dc = GetDC(window_);
        if (window_dc == nullptr) return false;
        const bool made = make_buffer(window_dc, size.width, size.height);
        ReleaseDC(window_, window_dc);
        if (!made) return false;
        kept = false;
    }
    // GDI may still be reading the section from the last copy.
    GdiFlush();
    canvas = {pixels_, width_};
    return true;
}

void Win32Picture::show(scaling::Rects, scaling::Rects merged) {
    HDC window_dc = GetDC(window_);
    if (window_dc == nullptr) return;
    for (const Rect& r : merged)
        BitBlt(window_dc, r.x, r.y, r.width, r.height, memory_dc_, r.x, r.y, SRCCOPY);
    ReleaseDC(window_, window_dc);
}

void Win32Picture::paint() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window_, &paint);
    if (dc == nullptr) return;
    const RECT& r = paint.rcPaint;
    if (memory_dc_ != nullptr) {
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory_dc_, r.left, r.top,
               SRCCOPY);
    } else {
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    EndPaint(window_, &paint);
}

FrameTimer::FrameTimer() {
    timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                    TIMER_ALL_ACCESS);
    if (timer_ != nullptr) return;
    // Before Windows 10 1803: a plain timer keeps to the system's tick,
    // 15.6 ms unless raised, longer than a frame at 70 Hz.
    timer_ = CreateWaitableTimerW(nullptr, FALSE, nullptr);
    raised_resolution_ = timeBeginPeriod(FALLBACK_TIMER_PERIOD_MS) == TIMERR_NOERROR;
}

FrameTimer::~FrameTimer() {
    if (raised_resolution_) timeEndPeriod(FALLBACK_TIMER_PERIOD_MS);
    if (timer_ != nullptr) CloseHandle(timer_);
}

void FrameTimer::wait(int timeout_ms) {
    DWORD count = 0;
    if (timer_ != nullptr && timeout_ms > 0) {
        LARGE_INTEGER due{};
        due.QuadPart = -static_cast<LONGLONG>(timeout_ms) * TIMER_UNITS_PER_MS;
        if (SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) count = 1;
    }
    // MWMO_INPUTAVAILABLE: a message already in the queue ends the wait too,
    // not only one that arrives during it.
    MsgWaitForMultipleObjectsEx(count, count != 0 ? &timer_ : nullptr,
                                count != 0 ? INFINITE : static_cast<DWORD>(timeout_ms), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
}

void draw_at_display_pixels() {
    // The main display's scale (Windows Vista on): on a monitor of another
    // scale, or after the scale is changed while it runs, Windows still
    // resizes the window as a bitmap.
    SetProcessDPIAware();
}

bool pump_messages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) return true;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return false;
}

void tell_user(const std::string& line) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "starfield: %s\n", line.c_str());
        std::fflush(stderr);
        return;
    }
    MessageBoxA(nullptr, line.c_str(), "starfield", MB_OK | MB_ICONERROR);
}

}  // namespace desktop
