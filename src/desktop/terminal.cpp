#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace desktop {

PendingSignals pending_signals;

namespace {

// What the signal handlers need to put the terminal back.
int saved_fd = -1;
bool saved_valid = false;
bool run_mode_active = false;
termios saved_settings;
termios run_settings;

void on_interrupt(int) { pending_signals.interrupt = 1; }

void on_terminate(int signal_number) { pending_signals.terminate = signal_number; }

void restore_saved() {
    if (saved_valid) tcsetattr(saved_fd, TCSANOW, &saved_settings);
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
    if (saved_valid && run_mode_active) tcsetattr(saved_fd, TCSANOW, &run_settings);
    signal(SIGTSTP, on_stop);
    errno = saved_errno;
}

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
    handle(SIGINT, on_interrupt);
    handle(SIGTERM, on_terminate);
    handle(SIGHUP, on_terminate);
    handle(SIGTSTP, on_stop);
    handle(SIGCONT, on_continue);
    for (int fatal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) handle(fatal, on_fatal);
}

bool Terminal::open() {
    fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return false;
    if (tcgetattr(fd_, &saved_settings) != 0) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    saved_fd = fd_;
    saved_valid = true;
    return true;
}

void Terminal::enter_run_mode() {
    if (fd_ < 0) return;
    run_settings = saved_settings;
    run_settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON);
    // The text screen writes its own CR LF, as the BIOS does.
    run_settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    run_settings.c_cc[VMIN] = 1;
    run_settings.c_cc[VTIME] = 0;
    run_mode_active = true;
    // TCSANOW, not TCSAFLUSH: bytes typed before the start are keystrokes too.
    tcsetattr(fd_, TCSANOW, &run_settings);
}

void Terminal::restore() {
    if (fd_ < 0) return;
    run_mode_active = false;
    restore_saved();
}

bool Terminal::input_waiting(int timeout_ms) const {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN) != 0;
}

void Terminal::discard_input() const {
    if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

void Terminal::write(const char* text, unsigned long length) const {
    while (fd_ >= 0 && length > 0) {
        const ssize_t n = ::write(fd_, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a terminal that is gone takes nothing more
        text += n;
        length -= static_cast<unsigned long>(n);
    }
}

}  // namespace desktop
