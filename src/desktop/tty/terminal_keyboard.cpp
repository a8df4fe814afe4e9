#include "terminal_keyboard.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>

#include "signals.h"
#include "terminal.h"
#include "terminal_input.h"

namespace desktop::terminal::keyboard {

namespace {

// Input read from the terminal, kept in the order it came.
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

// A 24-bit colour set and asked back (DECRQSS), the `colors` capability
// (XTGETTCAP), the synchronized output mode's state (DECRQM), and primary
// device attributes last: every terminal answers those, in order, so their
// answer says that no other is coming; they also list sixel graphics.
constexpr char QUESTIONS[] =
    "\033[38;2;1;2;3m\033P$qm\033\\\033[0m"
    "\033P+q636f6c6f7273\033\\"
    "\033[?2026$p"
    "\033[c";

double monotonic_s() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Whether a byte can be read within timeout_ms.
bool readable_within(int timeout_ms) {
    const int fd = descriptor();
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
        const ssize_t n = read(descriptor(), buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            hung_up = true;
        }
    }
}

// Moves `unsorted` into `typed`, taking the answers out into `answers`.
// While answers are due, a piece cut off at the end may be the start of
// one, and waits.
void sort_input(TerminalAnswers& answers) {
    if (answers_due && monotonic_s() > answers_due_until_s) answers_due = false;
    std::string_view rest = unsorted;
    while (!rest.empty()) {
        const InputPiece piece = first_input_piece(rest);
        if (piece.kind == InputKind::incomplete && answers_due) break;
        const std::string_view bytes = rest.substr(0, piece.length);
        if (piece.kind == InputKind::answer || piece.kind == InputKind::mode_report) {
            take_answer(bytes, piece.kind, answers);
        } else if (piece.kind == InputKind::device_attributes) {
            take_answer(bytes, piece.kind, answers);
            answers_due = false;
        } else {
            typed.append(bytes);
        }
        rest.remove_prefix(piece.length);
    }
    unsorted.erase(0, unsorted.size() - rest.size());
}

void read_and_sort() {
    read_available(unsorted);
    TerminalAnswers late;  // too late to count
    sort_input(late);
}

bool ends_inside_a_piece(std::string_view bytes) {
    while (!bytes.empty()) {
        const InputPiece piece = first_input_piece(bytes);
        if (piece.kind == InputKind::incomplete) return true;
        bytes.remove_prefix(piece.length);
    }
    return false;
}

}  // namespace

bool input_waiting() {
    const int fd = descriptor();
    if (fd < 0) return false;
    if (answers_due) read_and_sort();
    if (!typed.empty()) return true;
    if (answers_due || hung_up) return false;
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

void discard_input() {
    typed.clear();
    if (descriptor() >= 0) tcflush(descriptor(), TCIFLUSH);
}

Wakeup wait(bool watch_input, int timeout_ms, int other_fd) {
    if (watch_input && !typed.empty()) return Wakeup::typed;
    for (;;) {
        pollfd p[3] = {{signals::wake_fd(), POLLIN, 0},
                       {watch_input && !hung_up ? descriptor() : -1, POLLIN, 0},
                       {other_fd, POLLIN, 0}};
        const int ready = poll(p, 3, timeout_ms);
        if (ready == 0) return Wakeup::timed_out;
        if (ready < 0) {
            // A signal: its handler has written to the pipe.
            if (errno == EINTR) continue;
            return Wakeup::woken;
        }
        if (p[0].revents != 0) {
            signals::drain_wakes();
            return Wakeup::woken;
        }
        // A typed byte, or a terminal that hung up: either way there is
        // nothing more to watch it for.
        if (p[1].revents != 0) return Wakeup::typed;
        if (p[2].revents != 0) return Wakeup::other;
    }
}

TerminalAnswers ask_terminal(int timeout_ms) {
    TerminalAnswers answers;
    if (descriptor() < 0) return answers;
    write(QUESTIONS, sizeof QUESTIONS - 1);
    answers_due = true;
    const double now = monotonic_s();
    answers_due_until_s = now + LATE_ANSWERS_S;
    const double give_up_s = now + timeout_ms / 1000.0;
    while (answers_due && !hung_up) {
        const int left_ms = static_cast<int>((give_up_s - monotonic_s()) * 1000);
        if (left_ms <= 0 || !readable_within(left_ms)) break;
        read_available(unsorted);
        sort_input(answers);
    }
    return answers;
}

void leave_typed_keys() {
    if (descriptor() < 0 || !in_run_mode()) return;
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
        if (ioctl(descriptor(), TIOCSTI, &ch) != 0) break;
}

}  // namespace desktop::terminal::keyboard
