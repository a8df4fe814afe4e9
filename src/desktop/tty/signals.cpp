#include "signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "terminal.h"

namespace desktop::signals {

namespace {

volatile std::sig_atomic_t interrupt_pending = 0;
volatile std::sig_atomic_t terminating = 0;
volatile std::sig_atomic_t redraw_pending = 0;
// Set by the SIGCONT handler: a Ctrl-Z's stop did happen.
volatile std::sig_atomic_t continued = 0;
int wake_pipe[2] = {-1, -1};

void on_stop(int signal_number);

// The terminal taken again after a stop, or after a stop that did not
// happen.
void resume() {
    if (terminal::take_again()) ask_redraw();
    std::signal(SIGTSTP, on_stop);
}

void on_interrupt(int) {
    interrupt_pending = 1;
    wake();
}

void on_terminate(int signal_number) {
    terminating = signal_number;
    terminal::give_up_blocked_writes();
    wake();
}

void on_resize(int) { ask_redraw(); }

// Ctrl-Z: give the terminal back while stopped, take it again on SIGCONT.
// The kernel discards the stop of a process group that no job control
// shell watches (the first process of a session: `xterm -e`, a tmux
// window's command, `ssh -t`); then the run goes on as it was.
void on_stop(int signal_number) {
    const int saved_errno = errno;
    continued = 0;
    terminal::give_back();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    // The signal is blocked while its handler runs: let it through here, to
    // stop now and know afterwards whether that happened.
    sigset_t stop_signal;
    sigemptyset(&stop_signal);
    sigaddset(&stop_signal, signal_number);
    sigprocmask(SIG_UNBLOCK, &stop_signal, nullptr);
    if (!continued) resume();
    errno = saved_errno;
}

void on_continue(int) {
    const int saved_errno = errno;
    continued = 1;
    resume();
    errno = saved_errno;
}

// A signal that kills: put the terminal back, then die of it as before.
void on_fatal(int signal_number) {
    terminal::give_back();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void handle(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install() {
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
    std::atexit(terminal::give_back);
}

bool take_interrupt() {
    if (!interrupt_pending) return false;
    interrupt_pending = 0;
    return true;
}

int terminating_signal() { return terminating; }

void end_process(int status) {
    const int signal_number = terminating;
    if (signal_number != 0) {
        terminal::give_back();
        std::fflush(nullptr);
        std::signal(signal_number, SIG_DFL);
        sigset_t that_signal;
        sigemptyset(&that_signal);
        sigaddset(&that_signal, signal_number);
        // Raised while blocked, it stays pending until let through here.
        std::raise(signal_number);
        sigprocmask(SIG_UNBLOCK, &that_signal, nullptr);
    }
    std::exit(status);
}

bool take_redraw() {
    if (!redraw_pending) return false;
    redraw_pending = 0;
    return true;
}

void ask_redraw() {
    redraw_pending = 1;
    wake();
}

int wake_fd() { return wake_pipe[0]; }

void drain_wakes() {
    char drained[64];
    while (wake_pipe[0] >= 0 && read(wake_pipe[0], drained, sizeof drained) > 0) {
    }
}

void wake() {
    const int saved_errno = errno;
    // A full pipe already holds a wake-up.
    if (wake_pipe[1] >= 0 && ::write(wake_pipe[1], "", 1) < 0) {
    }
    errno = saved_errno;
}

}  // namespace desktop::signals
