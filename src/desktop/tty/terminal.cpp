#include "terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace desktop::terminal {

namespace {

// Read by the signal handlers: the flags are set only after what they guard
// is complete, so a handler never sees half-written settings.
int fd = -1;
termios saved_settings;
termios run_settings;
volatile std::sig_atomic_t saved_valid = 0;
volatile std::sig_atomic_t run_mode_active = 0;
volatile std::sig_atomic_t graphics_active = 0;
volatile std::sig_atomic_t writes_give_up = 0;
const char* graphics_leave_extra = "";

constexpr char ENTER_GRAPHICS[] = "\033[?1049h\033[?25l\033[0m";
constexpr char LEAVE_GRAPHICS[] = "\033[0m\033[?1049l\033[?25h";

// Only write(2). A terminal that stopped reading (Ctrl-S, a stuck
// connection) must not keep the run from ending when it is told to.
void write_all(const char* text, size_t length) {
    while (fd >= 0 && length > 0) {
        const ssize_t n = ::write(fd, text, length);
        if (n < 0 && errno == EINTR && !writes_give_up) continue;
        if (n <= 0) return;  // a terminal that is gone takes nothing more
        text += n;
        length -= static_cast<size_t>(n);
    }
}

void write_text(const char* text) {
    size_t length = 0;
    while (text[length] != '\0') ++length;
    write_all(text, length);
}

void write_enter_graphics() { write_all(ENTER_GRAPHICS, sizeof ENTER_GRAPHICS - 1); }

void write_leave_graphics() {
    write_text(graphics_leave_extra);
    write_all(LEAVE_GRAPHICS, sizeof LEAVE_GRAPHICS - 1);
}

}  // namespace

bool open() {
    fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    if (tcgetattr(fd, &saved_settings) != 0) {
        ::close(fd);
        fd = -1;
        return false;
    }
    saved_valid = 1;
    return true;
}

bool is_open() { return fd >= 0; }

int descriptor() { return fd; }

void enter_run_mode() {
    if (fd < 0) return;
    run_settings = saved_settings;
    run_settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON);
    // The text screen writes its own CR LF, as the BIOS does.
    run_settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    run_settings.c_cc[VMIN] = 1;
    run_settings.c_cc[VTIME] = 0;
    run_mode_active = 1;
    // TCSANOW, not TCSAFLUSH: bytes typed before the start are keystrokes too.
    tcsetattr(fd, TCSANOW, &run_settings);
}

bool in_run_mode() { return run_mode_active != 0; }

void restore() {
    if (fd < 0) return;
    run_mode_active = 0;
    give_back();
}

void enter_graphics_screen(const char* leave_extra) {
    if (fd < 0) return;
    graphics_leave_extra = leave_extra;
    write_enter_graphics();
    graphics_active = 1;
}

void leave_graphics_screen() {
    if (!graphics_active) return;
    graphics_active = 0;
    write_leave_graphics();
}

bool window_size(WindowSize& size) {
    winsize w{};
    if (fd < 0 || ioctl(fd, TIOCGWINSZ, &w) != 0 || w.ws_col == 0 || w.ws_row == 0) return false;
    size = {w.ws_col, w.ws_row, w.ws_xpixel, w.ws_ypixel};
    return true;
}

void clear_screen() {
    constexpr char CLEAR_AND_HOME[] = "\033[H\033[2J";
    write_all(CLEAR_AND_HOME, sizeof CLEAR_AND_HOME - 1);
}

void write(const char* text, unsigned long length) { write_all(text, length); }

void give_back() {
    if (graphics_active) write_leave_graphics();
    if (saved_valid) tcsetattr(fd, TCSANOW, &saved_settings);
}

void give_up_blocked_writes() { writes_give_up = 1; }

bool take_again() {
    if (saved_valid && run_mode_active) tcsetattr(fd, TCSANOW, &run_settings);
    if (graphics_active) write_enter_graphics();
    return graphics_active != 0;
}

}  // namespace desktop::terminal
