// windows_preview_host.exe SAVER WIDTH HEIGHT: stands in for the Display
// Settings' preview. It makes a window with a WIDTH x HEIGHT client area,
// starts "SAVER /p HWND" with that window's handle, and writes to stdout,
// a line each: "child W H", the client size of the first child window that
// appears in its window; "top-level N", how many visible top-level windows
// the saver's process has then (a preview makes none); then, after it
// destroys its window, "status S", the saver's exit status. One line on
// stderr and status 1 when something does not come within 20 seconds.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr DWORD DEADLINE_MS = 20'000;

struct VisibleWindows {
    DWORD process;
    int count;
};

BOOL CALLBACK count_visible(HWND window, LPARAM l) {
    auto* found = reinterpret_cast<VisibleWindows*>(l);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == found->process && IsWindowVisible(window)) ++found->count;
    return TRUE;
}

void pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

int fail(const char* what) {
    std::fprintf(stderr, "windows_preview_host: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return fail("usage: windows_preview_host SAVER WIDTH HEIGHT");
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    window_class.lpszClassName = L"preview host";
    RegisterClassW(&window_class);
    RECT frame{0, 0, std::atoi(argv[2]), std::atoi(argv[3])};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    HWND parent = CreateWindowW(L"preview host", L"preview host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                0, 0, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    if (parent == nullptr) return fail("cannot make the window");

    std::string command = std::string("\"") + argv[1] + "\" /p " +
                          std::to_string(reinterpret_cast<std::uintptr_t>(parent));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION saver{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &saver)) {
        std::fprintf(stderr, "windows_preview_host: cannot start %s (error %lu)\n", argv[1],
                     GetLastError());
        return 1;
    }

    const DWORD start = GetTickCount();
    HWND child = nullptr;
    while ((child = FindWindowExW(parent, nullptr, nullptr, nullptr)) == nullptr) {
        if (GetTickCount() - start > DEADLINE_MS) return fail("no child window came");
        if (WaitForSingleObject(saver.hProcess, 0) == WAIT_OBJECT_0)
            return fail("the saver ended before its child came");
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        pump();
    }
    RECT client{};
    GetClientRect(child, &client);
    std::printf("child %ld %ld\n", client.right, client.bottom);
    VisibleWindows own{saver.dwProcessId, 0};
    EnumWindows(count_visible, reinterpret_cast<LPARAM>(&own));
    std::printf("top-level %d\n", own.count);
    std::fflush(stdout);

    DestroyWindow(parent);
    while (MsgWaitForMultipleObjects(1, &saver.hProcess, FALSE, DEADLINE_MS, QS_ALLINPUT) ==
           WAIT_OBJECT_0 + 1)
        pump();
    DWORD status = 0;
    if (WaitForSingleObject(saver.hProcess, 0) != WAIT_OBJECT_0)
        return fail("the saver did not end when its window went");
    GetExitCodeProcess(saver.hProcess, &status);
    std::printf("status %lu\n", status);
    return 0;
}
