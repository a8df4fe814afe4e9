#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>

namespace desktop::terminal {

PendingSignals pending_signals;

namespace {

// Read by the signal handlers: the flags are set only after what they guard
// is complete, so a handler never sees half-written settings.
int fd = -1;
termios saved_settings;
termios run_settings;
volatile std::sig_atomic_t saved_valid = 0;
volatile std::sig_atomic_t run_mode_active = 0;
volatile std::sig_atomic_t graphics_active = 0;
const char* graphics_leave_extra = "";

constexpr char ENTER_GRAPHICS[] = "\033[?1049h\033[?25l\033[0m";
constexpr char LEAVE_GRAPHICS[] = "\033[0m\033[?1049l\033[?25h";

// Async-signal-safe: only write(2). A terminal that stopped reading (Ctrl-S,
// a stuck connection) must not keep the run from ending when it is told to.
void write_all(const char* text, size_t length) {
    while (fd >= 0 && length > 0) {
        const ssize_t n = ::write(fd, text, length);
        if (n < 0 && errno == EINTR && !pending_signals.terminate) continue;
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
// wake()'s self-pipe: the read end is polled by wait().
int wake_pipe[2] = {-1, -1};

// Every way out comes here: the settings, and the normal screen.
void restore_saved() {
    if (graphics_active) write_leave_graphics();
    if (saved_valid) tcsetattr(fd, TCSANOW, &saved_settings);
}

void on_interrupt(int) {
    pending_signals.interrupt = 1;
    wake();
}

void on_terminate(int signal_number) {
    pending_signals.terminate = signal_number;
    wake();
}

void on_resize(int) {
    pending_signals.redraw = 1;
    wake();
}

// Ctrl-Z: give the terminal back while stopped, take it again on SIGCONT.
void on_stop(int signal_number) {
    const int saved_errno = errno;
    restore_saved();
    signal(signal_number, SIG_DFL);
    raise(signal_number);
    errno = saved_errno;
}

void on_continue(int) {
    const int saved_errno = errno;
    if (saved_valid && run_mode_active) tcsetattr(fd, TCSANOW, &run_settings);
    if (graphics_active) {
        write_enter_graphics();
        pending_signals.redraw = 1;
        wake();
    }
    signal(SIGTSTP, on_stop);
    errno = saved_errno;
}

// A signal that kills: put the terminal back, then die of it as before.
void on_fatal(int signal_number) {
    restore_saved();
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void handle(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install_signal_handlers() {
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wake_pipe[0] = wake_pipe[1] = -1;
    handle(SIGINT, on_interrupt);
    handle(SIGTERM, on_terminate);
    handle(SIGHUP, on_terminate);
    handle(SIGWINCH, on_resize);
    handle(SIGTSTP, on_stop);
    handle(SIGCONT, on_continue);
    for (int fatal : {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
        handle(fatal, on_fatal);
    // Libraries may end the process with exit(), as Xlib does when the
    // display goes away.
    std::atexit(restore_saved);
}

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

void restore() {
    if (fd < 0) return;
    run_mode_active = 0;
    restore_saved();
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

bool input_waiting() {
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

void clear_screen() {
    constexpr char CLEAR_AND_HOME[] = "\033[H\033[2J";
    write_all(CLEAR_AND_HOME, sizeof CLEAR_AND_HOME - 1);
}

void discard_input() {
    if (fd >= 0) tcflush(fd, TCIFLUSH);
}

void write(const char* text, unsigned long length) { write_all(text, length); }

Wakeup wait(bool watch_input, int timeout_ms, int other_fd) {
    for (;;) {
        pollfd p[3] = {
            {wake_pipe[0], POLLIN, 0}, {watch_input ? fd : -1, POLLIN, 0}, {other_fd, POLLIN, 0}};
        const int ready = poll(p, 3, timeout_ms);
        if (ready == 0) return Wakeup::timed_out;
        if (ready < 0) {
            // A signal: its handler has written to the pipe.
            if (errno == EINTR) continue;
            return Wakeup::woken;
        }
        if (p[0].revents != 0) {
            char drained[64];
            while (read(wake_pipe[0], drained, sizeof drained) > 0) {
            }
            return Wakeup::woken;
        }
        // A typed byte, or a terminal that hung up: either way there is
        // nothing more to watch it for.
        if (p[1].revents != 0) return Wakeup::typed;
        if (p[2].revents != 0) return Wakeup::other;
    }
}

void wake() {
    const int saved_errno = errno;
    // A full pipe already holds a wake-up.
    if (wake_pipe[1] >= 0 && ::write(wake_pipe[1], "", 1) < 0) {
    }
    errno = saved_errno;
}

}  // namespace desktop::terminal
