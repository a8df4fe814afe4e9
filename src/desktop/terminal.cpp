#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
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

void on_stop(int signal_number);

// Set by the SIGCONT handler: a Ctrl-Z's stop did happen.
volatile std::sig_atomic_t continued = 0;

// Input read from the terminal, kept in the order it came. Not used by the
// signal handlers.
std::string typed;         // keystrokes read and not taken: raw bytes, answers taken out
std::string unsorted;      // read bytes that end inside a piece, while answers are due
bool answers_due = false;  // a query's device attributes answer has not come yet
double answers_due_until_s = 0;
bool hung_up = false;

// A terminal that has not answered the query in this long never will: what
// it holds back after that is typed.
constexpr double LATE_ANSWERS_S = 3.0;
// At the end, answers still due are waited for this long, so that they do
// not reach the shell.
constexpr int LATE_ANSWERS_AT_END_MS = 500;
// The rest of an escape sequence, after its first bytes, comes at once from
// a terminal, and within a few network packets over a connection.
constexpr int SEQUENCE_REST_MS = 50;
constexpr int SEQUENCE_REST_WAITS = 8;

constexpr int TRUE_COLOUR_COUNT = 1 << 24;

// A 24-bit colour set and asked back (DECRQSS), the `colors` capability
// (XTGETTCAP), and primary device attributes last: every terminal answers
// those, in order, so their answer says that no other is coming.
constexpr char COLOUR_QUERY[] =
    "\033[38;2;1;2;3m\033P$qm\033\\\033[0m"
    "\033P+q636f6c6f7273\033\\"
    "\033[c";

double monotonic_s() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Whether a byte can be read within timeout_ms.
bool readable_within(int timeout_ms) {
    if (fd < 0 || hung_up) return false;
    pollfd p{fd, POLLIN, 0};
    int ready;
    while ((ready = poll(&p, 1, timeout_ms)) < 0 && errno == EINTR) {
    }
    return ready > 0;
}

// Appends what can be read without waiting.
void read_available(std::string& into) {
    char buffer[256];
    while (readable_within(0)) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            hung_up = true;
        }
    }
}

// Moves `unsorted` into `typed`, taking the answers out; `colour_count`
// gets the largest one they give. While answers are due, a piece cut off
// at the end may be the start of one, and waits.
void sort_input(int& colour_count) {
    if (answers_due && monotonic_s() > answers_due_until_s) answers_due = false;
    std::string_view rest = unsorted;
    while (!rest.empty()) {
        const InputPiece piece = first_input_piece(rest);
        if (piece.kind == InputKind::incomplete && answers_due) break;
        const std::string_view bytes = rest.substr(0, piece.length);
        if (piece.kind == InputKind::answer)
            colour_count = std::max(colour_count, colour_count_in_answer(bytes));
        else if (piece.kind == InputKind::device_attributes)
            answers_due = false;
        else
            typed.append(bytes);
        rest.remove_prefix(piece.length);
    }
    unsorted.erase(0, unsorted.size() - rest.size());
}

void read_and_sort() {
    read_available(unsorted);
    int ignored = 0;
    sort_input(ignored);
}

bool ends_inside_a_piece(std::string_view bytes) {
    while (!bytes.empty()) {
        const InputPiece piece = first_input_piece(bytes);
        if (piece.kind == InputKind::incomplete) return true;
        bytes.remove_prefix(piece.length);
    }
    return false;
}

// At the end of run mode: every keystroke not taken is read, and only the
// harmless ones are put back for the next program.
void leave_typed_keys() {
    read_and_sort();
    const double answers_end_s = monotonic_s() + LATE_ANSWERS_AT_END_MS / 1000.0;
    while (answers_due && !hung_up) {
        const int left_ms = static_cast<int>((answers_end_s - monotonic_s()) * 1000);
        if (left_ms <= 0 || !readable_within(left_ms)) break;
        read_and_sort();
    }
    answers_due = false;
    read_and_sort();
    for (int i = 0; i < SEQUENCE_REST_WAITS && ends_inside_a_piece(typed); ++i) {
        if (!readable_within(SEQUENCE_REST_MS)) break;
        read_and_sort();
    }
    const std::string keys = keys_to_leave(typed);
    typed.clear();
    for (const char& ch : keys)
        if (ioctl(fd, TIOCSTI, &ch) != 0) break;
}

// The terminal taken again after a stop, or after a stop that did not
// happen. Async-signal-safe.
void take_terminal_again() {
    if (saved_valid && run_mode_active) tcsetattr(fd, TCSANOW, &run_settings);
    if (graphics_active) {
        write_enter_graphics();
        pending_signals.redraw = 1;
        wake();
    }
    signal(SIGTSTP, on_stop);
}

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
// The kernel discards the stop of a process group that no job control
// shell watches (the first process of a session: `xterm -e`, a tmux
// window's command, `ssh -t`); then the run goes on as it was.
void on_stop(int signal_number) {
    const int saved_errno = errno;
    continued = 0;
    restore_saved();
    signal(signal_number, SIG_DFL);
    raise(signal_number);
    // The signal is blocked while its handler runs: let it through here, to
    // stop now and know afterwards whether that happened.
    sigset_t stop_signal;
    sigemptyset(&stop_signal);
    sigaddset(&stop_signal, signal_number);
    sigprocmask(SIG_UNBLOCK, &stop_signal, nullptr);
    if (!continued) take_terminal_again();
    errno = saved_errno;
}

void on_continue(int) {
    const int saved_errno = errno;
    continued = 1;
    take_terminal_again();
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
    if (run_mode_active) leave_typed_keys();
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
    if (answers_due) read_and_sort();
    if (!typed.empty()) return true;
    if (answers_due || hung_up) return false;
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

void clear_screen() {
    constexpr char CLEAR_AND_HOME[] = "\033[H\033[2J";
    write_all(CLEAR_AND_HOME, sizeof CLEAR_AND_HOME - 1);
}

void discard_input() {
    typed.clear();
    if (fd >= 0) tcflush(fd, TCIFLUSH);
}

void write(const char* text, unsigned long length) { write_all(text, length); }

Wakeup wait(bool watch_input, int timeout_ms, int other_fd) {
    if (watch_input && !typed.empty()) return Wakeup::typed;
    for (;;) {
        pollfd p[3] = {{wake_pipe[0], POLLIN, 0},
                       {watch_input && !hung_up ? fd : -1, POLLIN, 0},
                       {other_fd, POLLIN, 0}};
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

int ask_colour_count(int timeout_ms) {
    if (fd < 0) return 0;
    write_all(COLOUR_QUERY, sizeof COLOUR_QUERY - 1);
    answers_due = true;
    const double now = monotonic_s();
    answers_due_until_s = now + LATE_ANSWERS_S;
    const double give_up_s = now + timeout_ms / 1000.0;
    int count = 0;
    while (answers_due && !hung_up) {
        const int left_ms = static_cast<int>((give_up_s - monotonic_s()) * 1000);
        if (left_ms <= 0 || !readable_within(left_ms)) break;
        read_available(unsorted);
        sort_input(count);
    }
    return count;
}

namespace {

constexpr char ESCAPE = '\033';

// The length of the UTF-8 character `lead` starts; 0 for a byte that
// starts none.
size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// A UTF-8 character at the front of `bytes`, whose first byte is at least
// 0x80.
InputPiece utf8_piece(std::string_view bytes) {
    const size_t length = utf8_length(static_cast<unsigned char>(bytes[0]));
    if (length == 0) return {InputKind::control, 1};
    for (size_t i = 1; i < length; ++i) {
        if (i == bytes.size()) return {InputKind::incomplete, bytes.size()};
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return {InputKind::control, 1};
    }
    return {InputKind::character, length};
}

InputPiece control_sequence(std::string_view bytes) {
    size_t i = 2;
    while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;  // parameters
    while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;  // intermediates
    if (i == bytes.size()) return {InputKind::incomplete, i};
    // A byte that cannot end the sequence cuts it short, and is a piece of
    // its own.
    if (bytes[i] < 0x40 || bytes[i] > 0x7E) return {InputKind::key_sequence, i};
    const bool attributes = bytes[i] == 'c' && bytes[2] == '?';
    return {attributes ? InputKind::device_attributes : InputKind::key_sequence, i + 1};
}

// DCS, OSC, SOS, PM or APC: a string up to ST (ESC \\) or BEL. An Escape
// that does not start ST ends the string and starts the next piece.
InputPiece string_sequence(std::string_view bytes) {
    for (size_t i = 2; i < bytes.size(); ++i) {
        if (bytes[i] == '\a') return {InputKind::answer, i + 1};
        if (bytes[i] != ESCAPE) continue;
        if (i + 1 == bytes.size()) break;
        return {InputKind::answer, bytes[i + 1] == '\\' ? i + 2 : i};
    }
    return {InputKind::incomplete, bytes.size()};
}

InputPiece escape_piece(std::string_view bytes) {
    if (bytes.size() < 2) return {InputKind::incomplete, bytes.size()};
    switch (bytes[1]) {
        case '[':
            return control_sequence(bytes);
        case 'O':  // SS3: the keypad and F1 to F4 in some modes
            if (bytes.size() < 3) return {InputKind::incomplete, bytes.size()};
            return {InputKind::key_sequence, 3};
        case 'P':
        case ']':
        case 'X':
        case '^':
        case '_':
            return string_sequence(bytes);
        case ESCAPE:  // Escape pressed twice, or Alt with a sequence
            return {InputKind::key_sequence, 1};
        default:
            break;
    }
    // Alt+key: an Escape before the key's character.
    const InputPiece key = first_input_piece(bytes.substr(1));
    if (key.kind == InputKind::incomplete) return {InputKind::incomplete, bytes.size()};
    return {InputKind::key_sequence, 1 + key.length};
}

int parse_count(std::string_view digits) {
    int count = 0;
    for (const char ch : digits) {
        if (ch < '0' || ch > '9') return 0;
        count = std::min(count * 10 + (ch - '0'), TRUE_COLOUR_COUNT);
    }
    return count;
}

int hex_digit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// The text that hex digits spell; empty for anything else.
std::string from_hex(std::string_view hex) {
    std::string text;
    if (hex.size() % 2 != 0) return text;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = hex_digit(hex[i]), low = hex_digit(hex[i + 1]);
        if (high < 0 || low < 0) return {};
        text += static_cast<char>(high * 16 + low);
    }
    return text;
}

}  // namespace

InputPiece first_input_piece(std::string_view bytes) {
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (first == ESCAPE) return escape_piece(bytes);
    if (first == '\r' || first == '\n' || first == 0x7F || first == '\b')
        return {InputKind::editing_key, 1};
    if (first < 0x20) return {InputKind::control, 1};
    if (first < 0x80) return {InputKind::character, 1};
    return utf8_piece(bytes);
}

std::string keys_to_leave(std::string_view bytes) {
    std::string keys;
    while (!bytes.empty()) {
        const InputPiece piece = first_input_piece(bytes);
        if (piece.kind == InputKind::character || piece.kind == InputKind::editing_key)
            keys.append(bytes.substr(0, piece.length));
        bytes.remove_prefix(piece.length);
    }
    return keys;
}

int colour_count_in_answer(std::string_view answer) {
    // Without the terminator: ST or BEL.
    if (answer.ends_with("\033\\"))
        answer.remove_suffix(2);
    else if (answer.ends_with('\a'))
        answer.remove_suffix(1);
    constexpr std::string_view SGR_ANSWER = "\033P1$r", CAPABILITY_ANSWER = "\033P1+r";
    if (answer.starts_with(SGR_ANSWER) && answer.ends_with('m')) {
        // Each colour as the terminal keeps it, in either notation.
        const std::string_view sgr = answer.substr(SGR_ANSWER.size());
        for (const std::string_view direct : {"38;2;", "38:2:"})
            if (sgr.find(direct) != std::string_view::npos) return TRUE_COLOUR_COUNT;
        for (const std::string_view indexed : {"38;5;", "38:5:"})
            if (sgr.find(indexed) != std::string_view::npos) return 256;
        return 0;
    }
    if (answer.starts_with(CAPABILITY_ANSWER)) {
        const std::string_view capability = answer.substr(CAPABILITY_ANSWER.size());
        const size_t equals = capability.find('=');
        if (equals == std::string_view::npos || from_hex(capability.substr(0, equals)) != "colors")
            return 0;
        return parse_count(from_hex(capability.substr(equals + 1)));
    }
    return 0;
}

}  // namespace desktop::terminal
