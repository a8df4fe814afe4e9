#!/usr/bin/env python3
"""The real starfield with no display, in real terminals: a tmux pane, read
back with capture-pane, and an xterm under Xvfb, looked at, and a pseudo-terminal
that answers as a terminal would.

Usage: terminal_e2e.py STARFIELD
"""
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

# What the tests share lives in tests/helpers/.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "helpers"))
from waiting import DEADLINE_S, process_state, wait_for
from x11_screen import Xvfb, level8, screenshot, xdotool
from x11_screen import pixel as screen_pixel

STARFIELD = None
QUADRANTS = set("\u2598\u259d\u2580\u2596\u258c\u259e\u259b\u2597\u259a\u2590\u259c\u2584\u2599"
                "\u259f\u2588")


# The logo's bar (shade 6), as the DAC's levels reach a screen.
BAR = tuple(level8(v) for v in (44, 48, 60))
SGR = re.compile(r"\x1b\[([0-9;]*)m")
CREDIT = "Coded by Orvalix"
# Typed at the shell's prompt after a run, behind what the run left there.
TYPED_AFTER = " echo hello"

# Runs starfield as a user's shell would, noting what it needs to check:
# the terminal's settings before and after, the status, what it wrote on
# stderr, and then what the shell gets: a byte left unread, or what an
# interactive shell does with the next command typed.
WRAPPER = """\
stty -g >before.txt
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER COLORTERM=truecolor {env} "$STARFIELD" \
    2>stderr.txt
echo $? >status.txt
stty -g >after.txt
{then}
"""
READ_LEFT_KEY = """\
IFS= read -r -s -t 1 -n 1 left; printf %s "$left" >left.txt
sleep 120"""
# With a command in its history, for an arrow key to recall.
INTERACTIVE_SHELL = """\
echo 'echo recalled' >history.txt
HISTFILE=$PWD/history.txt PS1='$ ' exec bash --norc --noprofile -i"""


def no_display_env(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TMUX")}
    env.update(extra)
    return env


class Pane:
    """starfield in a tmux pane of its own server."""

    def __init__(self, work, columns, rows, env="", then=READ_LEFT_KEY, command="bash run.sh"):
        self.work = work
        self.socket = os.path.join(work, "tmux.sock")
        with open(os.path.join(work, "run.sh"), "w") as f:
            f.write(WRAPPER.format(env=env, then=then))
        env = no_display_env(STARFIELD=STARFIELD)
        subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", "new-session", "-d",
                        "-x", str(columns), "-y", str(rows), "-c", work,
                        f"STARFIELD='{STARFIELD}' {command}"], env=env, check=True, timeout=10)

    def tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.socket, *args], capture_output=True, text=True,
                              check=True, timeout=10).stdout

    def cells(self):
        """Each row as (character, foreground rgb or None) pairs."""
        rows = []
        for line in self.tmux("capture-pane", "-p", "-e").split("\n"):
            cells, colour = [], None
            at = 0
            for m in SGR.finditer(line):
                cells += [(ch, colour) for ch in line[at:m.start()]]
                params = m.group(1).split(";")
                if params in ([""], ["0"]) or "39" in params:
                    colour = None
                for i, p in enumerate(params):
                    if p == "38" and params[i + 1:i + 2] == ["2"]:
                        colour = tuple(int(v) for v in params[i + 2:i + 5])
                at = m.end()
            cells += [(ch, colour) for ch in line[at:]]
            rows.append(cells)
        return rows

    def text(self):
        return self.tmux("capture-pane", "-p").split("\n")

    def cursor(self):
        x, y = self.tmux("display", "-p", "#{cursor_x} #{cursor_y}").split()
        return int(x), int(y)

    def screen(self):
        """[alternate screen on, cursor shown], each "0" or "1"."""
        return self.tmux("display", "-p", "#{alternate_on} #{cursor_flag}").split()

    def result(self, name):
        """What the wrapper wrote to `name`, stripped, once it is whole: the
        wrapper writes each file at once, a line, or for left.txt the one
        key left unread."""
        path = os.path.join(self.work, name)

        def whole():
            try:
                with open(path) as f:
                    text = f.read()
            except FileNotFoundError:
                return None
            return text if text.endswith("\n") or (name == "left.txt" and text) else None

        return wait_for(whole, DEADLINE_S, f"{name} written").strip()

    def wait_for_text(self, ready, what):
        """The pane's text once ready(text)."""
        def text():
            lines = self.text()
            return lines if ready(lines) else None

        return wait_for(text, DEADLINE_S, what, seen=self.text)

    def wait_for_line(self, wanted, what):
        """The pane's text once a line satisfies `wanted`."""
        return self.wait_for_text(lambda text: any(wanted(line) for line in text), what)

    def wait_for_cells(self, ready, what):
        """The pane's cells once ready(cells)."""
        def cells():
            rows = self.cells()
            return rows if ready(rows) else None

        return wait_for(cells, DEADLINE_S, what, seen=self.text)

    def wait_for_picture(self):
        """The pane's cells once the logo's bar is drawn: the run has taken
        the terminal, its keys and signals."""
        return self.wait_for_cells(bar_columns, "the logo's bar in the pane")

    def starfield_pid(self):
        """The run's process id, a child of the pane's first process."""
        shell = self.tmux("display", "-p", "#{pane_pid}").strip()
        return int(subprocess.run(["pgrep", "-P", shell, "-f", "starfield"], capture_output=True,
                                  text=True, timeout=10).stdout.split()[0])

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True, timeout=10)


def bar_columns(rows):
    """Columns of the cells drawn in the bar's colour."""
    return sorted({x for row in rows for x, (_, colour) in enumerate(row) if colour == BAR})


def bar_rows(rows):
    """Rows holding a cell drawn in the bar's colour."""
    return [y for y, row in enumerate(rows) if any(colour == BAR for _, colour in row)]


def bar_centred(rows, columns):
    """Whether the bar is drawn, centred in a pane `columns` wide."""
    drawn = bar_columns(rows)
    return bool(drawn) and abs((drawn[0] + drawn[-1]) / 2 - columns / 2) < 6


def stars_outside_the_logo(rows):
    """Star cells above and below the logo of a 40-row pane."""
    return sum(1 for y, row in enumerate(rows) if y < 10 or y > 30
               for ch, _ in row if ch in QUADRANTS)


class InTmux(unittest.TestCase):
    def start(self, columns=120, rows=40, **wrapper):
        work = tempfile.mkdtemp(prefix="starfield-tmux-")

        def removed():
            # The pane's shell may still write its last files as it goes.
            shutil.rmtree(work, ignore_errors=True)
            return not os.path.exists(work)

        self.addCleanup(wait_for, removed, DEADLINE_S, f"{work} removed")
        pane = Pane(work, columns, rows, **wrapper)
        self.addCleanup(pane.close)
        return pane

    def test_symbols_show_the_picture_and_a_key_ends_with_the_credit_line(self):
        pane = self.start()
        # The stars stream out of the middle: some time passes before they
        # reach above and below the logo.
        rows = pane.wait_for_cells(
            lambda rows: bar_rows(rows) and stars_outside_the_logo(rows) > 10,
            "the logo's bar, and stars above and below the logo")
        logo_rows = bar_rows(rows)
        self.assertTrue(all(12 <= y <= 27 for y in logo_rows), logo_rows)

        pane.tmux("send-keys", "q")
        self.assertEqual(pane.result("status.txt"), "0")
        text = pane.wait_for_line(lambda line: line == CREDIT, "the credit line")
        self.assertEqual(text[0], CREDIT)
        self.assertEqual([line for line in text[1:] if line.strip()], [])
        self.assertEqual(pane.cursor(), (0, 1))
        self.assertEqual(pane.result("after.txt"), pane.result("before.txt"))
        self.assertEqual(pane.result("left.txt"), "q", "the key is left for the shell")

    def test_ctrl_c_is_a_ctrl_break(self):
        pane = self.start()
        pane.wait_for_picture()
        pane.tmux("send-keys", "C-c")
        self.assertEqual(pane.result("status.txt"), "255")
        text = pane.wait_for_line(lambda line: line == "^C", "^C below the credit line")
        self.assertEqual(text[:2], [CREDIT, "^C"])
        self.assertEqual(pane.result("after.txt"), pane.result("before.txt"))

    def test_a_signal_leaves_the_normal_screen_as_it_was(self):
        pane = self.start()
        pane.wait_for_picture()
        os.kill(pane.starfield_pid(), signal.SIGTERM)
        self.assertEqual(pane.result("status.txt"), str(128 + signal.SIGTERM))
        self.assertEqual(pane.result("after.txt"), pane.result("before.txt"))
        wait_for(lambda: pane.screen() == ["0", "1"], DEADLINE_S,
                 "the pane back on the normal screen, cursor shown", seen=pane.screen)
        self.assertFalse(any(ch in QUADRANTS for line in pane.text() for ch in line))

    def test_a_resized_pane_is_fitted_again(self):
        pane = self.start(120, 40)
        wide = bar_columns(pane.wait_for_picture())
        pane.tmux("resize-window", "-x", "60", "-y", "20")
        # Until the run draws anew, the pane holds what tmux kept of the wide
        # picture, whose bar is off the narrow pane's middle.
        rows = pane.wait_for_cells(lambda rows: bar_centred(rows, 60),
                                   "the bar centred in the 60 x 20 pane")
        narrow = bar_columns(rows)
        # The bar spans 130 of 320 columns: about 40 % of the picture's width.
        self.assertLess(narrow[-1] - narrow[0], (wide[-1] - wide[0]) * 0.7)
        self.assertLess(narrow[-1], 60)
        # At 4:3 in cells taken as twice as high as wide, the picture is 20
        # rows by 53 columns, from column 3: nothing lies either side of it,
        # and the bar is in its middle rows as it was at 12 to 27 of 40. The
        # wide picture, or what is left of it, shows elsewhere.
        picture = range(3, 3 + 53)
        outside = [(x, y) for y, row in enumerate(rows) for x, (ch, _) in enumerate(row)
                   if ch != " " and (x not in picture or y >= 20)]
        self.assertEqual(outside, [], "cells drawn outside the picture fitted to 60 x 20")
        self.assertTrue(all(6 <= y <= 13 for y in bar_rows(rows)), bar_rows(rows))
        pane.tmux("send-keys", "q")
        self.assertEqual(pane.result("status.txt"), "0")

    def test_only_a_plain_key_is_left_for_the_shell(self):
        # (key that ends the run, what the shell's prompt then holds)
        cases = [("Escape", ""), ("Up", ""), ("F5", ""), ("M-x", ""), ("C-d", ""), ("Tab", ""),
                 ("q", "q"), ("\u00e9", "\u00e9")]
        for key, left in cases:
            with self.subTest(key=key):
                pane = self.start(then=INTERACTIVE_SHELL)
                pane.wait_for_picture()
                pane.tmux("send-keys", key)
                self.assertEqual(pane.result("status.txt"), "0")
                pane.wait_for_line(lambda line: line.startswith("$"), "the shell's prompt")
                prompt = type_after_the_left_key(pane)
                self.assertEqual(prompt, ["$ " + left + TYPED_AFTER])
                if left:
                    continue
                pane.tmux("send-keys", "Enter")
                text = pane.wait_for_line(lambda line: line == "hello", "hello echoed")
                self.assertFalse([line for line in text if "not found" in line or "recalled" in line],
                                 text)

    def test_ctrl_z_that_cannot_stop_the_run_leaves_it_going(self):
        # The wrapper is the first process of the pane's session, without
        # job control: nothing can stop starfield, and the kernel discards
        # the stop.
        pane = self.start(120, 40)
        pane.wait_for_picture()
        pid = pane.starfield_pid()
        for columns, rows in ((80, 30), (100, 36), (120, 40)):
            # As a user's Ctrl-Z and resizes come: the run never stopped
            # (T), and drawn at each size before the next.
            pane.tmux("send-keys", "C-z")
            pane.tmux("resize-window", "-x", str(columns), "-y", str(rows))
            pane.wait_for_cells(lambda cells: bar_centred(cells, columns),
                                f"the bar centred in the {columns} x {rows} pane")
            self.assertNotEqual(process_state(pid), "T")
        # Drawn anew after the last resize: until then the bar is where it
        # was in the 100-column pane.
        rows = pane.wait_for_cells(lambda rows: bar_centred(rows, 120),
                                   "the bar centred in the 120 x 40 pane")
        self.assertEqual(pane.screen(), ["1", "0"], "the graphics screen, cursor hidden")
        self.assertTrue(bar_columns(rows), "the picture is drawn")
        pane.tmux("send-keys", "q")
        self.assertEqual(pane.result("status.txt"), "0")
        text = pane.wait_for_line(lambda line: line == CREDIT, "the credit line")
        self.assertEqual(text[0], CREDIT)
        self.assertEqual(pane.result("after.txt"), pane.result("before.txt"))
        self.assertEqual(pane.result("left.txt"), "q")

    def test_ctrl_z_under_a_job_control_shell_stops_and_fg_resumes(self):
        pane = self.start(command="PS1='$ ' bash --norc --noprofile -i")
        pane.wait_for_line(lambda line: line.startswith("$"), "the shell's prompt")
        pane.tmux("send-keys", "-l", f"env -u DISPLAY -u WAYLAND_DISPLAY COLORTERM=truecolor {STARFIELD}")
        pane.tmux("send-keys", "Enter")
        pane.wait_for_picture()
        pid = pane.starfield_pid()
        pane.tmux("send-keys", "C-z")
        pane.wait_for_line(lambda line: "Stopped" in line, "the shell's Stopped")
        wait_for(lambda: process_state(pid) == "T", DEADLINE_S, "the run stopped",
                 seen=lambda: process_state(pid))
        self.assertEqual(pane.tmux("display", "-p", "#{alternate_on}").strip(), "0")
        pane.tmux("send-keys", "-l", "fg")
        pane.tmux("send-keys", "Enter")
        # The normal screen never holds the bar: it is the picture drawn again.
        rows = pane.wait_for_picture()
        self.assertNotEqual(process_state(pid), "T", "running again")
        self.assertEqual(pane.tmux("display", "-p", "#{alternate_on}").strip(), "1")
        self.assertTrue(bar_columns(rows), "the picture is drawn again")
        pane.tmux("send-keys", "-l", "x")
        text = pane.wait_for_line(lambda line: line == CREDIT, "the credit line")
        self.assertFalse([line for line in text if QUADRANTS & set(line)])

    def test_a_dumb_terminal_is_left_alone_with_a_line_on_stderr(self):
        pane = self.start(env="TERM=dumb")
        self.assertEqual(pane.result("status.txt"), "1")
        error = pane.result("stderr.txt")
        self.assertEqual(len(error.splitlines()), 1, error)
        self.assertIn("TERM=dumb", error)
        self.assertIn("DISPLAY", error)
        self.assertEqual(pane.result("after.txt"), pane.result("before.txt"))
        self.assertEqual([line for line in pane.text() if line.strip()], [], "nothing written")
        self.assertEqual(pane.screen(), ["0", "1"])

    def test_the_colour_question_leaves_nothing_on_the_screen_or_for_the_shell(self):
        # Nothing says more than 16 colours, so starfield asks tmux, which
        # answers only the device attributes.
        pane = self.start(env="COLORTERM= TERM=xterm", then=INTERACTIVE_SHELL)
        text = pane.wait_for_text(lambda text: QUADRANTS & {ch for line in text for ch in line},
                                  "the picture drawn")
        shown = {ch for line in text for ch in line}
        self.assertLessEqual(shown, QUADRANTS | {" "}, "nothing but the picture")
        pane.tmux("send-keys", "q")
        self.assertEqual(pane.result("status.txt"), "0")
        with open(os.path.join(pane.work, "stderr.txt")) as f:
            self.assertEqual(f.read(), "")
        pane.wait_for_line(lambda line: line.startswith("$"), "the shell's prompt")
        type_after_the_left_key(pane)
        self.assertEqual([line for line in pane.text() if line.strip()],
                         [CREDIT, "$ q" + TYPED_AFTER])


def type_after_the_left_key(pane):
    """The lines of the shell's prompt once TYPED_AFTER shows there: the shell
    has then read all that was typed before it, the key left by the run
    included."""
    pane.tmux("send-keys", "-l", TYPED_AFTER)
    text = pane.wait_for_line(lambda line: line.startswith("$") and line.endswith(TYPED_AFTER),
                              "the typing after the run at the shell's prompt")
    return [line for line in text if line.startswith("$")]


COLOUR_QUERY_END = b"\x1b[c"
DEPTHS = {b"38;5;": "256", b"38;2;": "24-bit"}
DEVICE_ATTRIBUTES = b"\x1b[?1;2c"
# A VT340's device attributes as xterm gives them: sixel (4) among them.
VT340_ATTRIBUTES = b"\x1b[?63;1;2;3;4;6;9;15;16;22;28;29c"
ENTER_GRAPHICS = b"\x1b[?1049h\x1b[?25l\x1b[0m"
LEAVE_GRAPHICS = b"\x1b[?1049l"
SIXEL_START = re.compile(rb"\x1bP[0-9;]*q")
BEGIN_FRAME, END_FRAME = b"\x1b[?2026h", b"\x1b[?2026l"


def drawn_as(frames):
    """How frames were drawn: "sixel", "symbols", or what mixes or lacks them."""
    sixel = bool(SIXEL_START.search(frames))
    symbols = any(ch.encode() in frames for ch in QUADRANTS)
    return {(True, False): "sixel", (False, True): "symbols"}.get((sixel, symbols),
                                                                  f"sixel {sixel}, symbols {symbols}")


class FakeTerminal:
    """starfield as the first process of a session on a pseudo-terminal whose
    other end is this: it sees every byte written and answers the start-up's
    questions as a test tells it."""

    def __init__(self, **extra_env):
        env = no_display_env(STARFIELD_DISPLAY="terminal", TERM="xterm")
        # Nothing of the terminal the tests run in says what this one is.
        for name in ("COLORTERM", "TERM_PROGRAM", "KITTY_WINDOW_ID", "STARFIELD_TERMINAL_GRAPHICS"):
            env.pop(name, None)
        env.update(extra_env)
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 120, 0, 0))
            os.execve(STARFIELD, [STARFIELD], env)
        self.output = b""
        self.status = None

    def read(self, seconds):
        """What starfield writes for that long, or until it ends."""
        deadline = time.monotonic() + seconds
        while self.status is None and time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                try:
                    self.output += os.read(self.fd, 65536)
                except OSError:  # the other end closed
                    self.wait()
            elif os.waitpid(self.pid, os.WNOHANG)[0]:
                self.status = 0 if self.status is None else self.status
        return self.output

    def wait(self):
        _, status = os.waitpid(self.pid, 0)
        self.status = os.waitstatus_to_exitcode(status)

    def wait_for_question(self):
        deadline = time.monotonic() + 5
        while COLOUR_QUERY_END not in self.output and time.monotonic() < deadline:
            self.read(0.02)
        return self.output.index(COLOUR_QUERY_END) + len(COLOUR_QUERY_END)

    def type(self, data):
        os.write(self.fd, data)

    def end(self):
        """The exit code once starfield has ended, after a key if needed."""
        self.read(0.2)
        if self.status is None:
            self.type(b"q")
        deadline = time.monotonic() + 10
        while self.status is None and time.monotonic() < deadline:
            self.read(0.1)
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            self.wait()
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None
        return self.status


class QuestionsOnAPseudoTerminal(unittest.TestCase):
    """Where nothing in the environment names more than 16 colours, nor
    chooses the graphics."""

    def run_with_answers(self, answers, delay_s=0.0, typed=b"", **env):
        term = FakeTerminal(**env)
        self.addCleanup(term.end)
        asked_at = term.wait_for_question()
        # An answer that comes late is the case under test: time passes.
        time.sleep(delay_s)
        for piece in answers:
            term.type(typed + piece)
            typed = b""
            # The pieces arrive apart, as a connection cut them.
            time.sleep(0.02)
        # A second of the run after the answers: long enough for an answer
        # taken as a key to end it, as the test's "the run goes on" requires.
        term.read(1.0)
        return term, term.output[asked_at:]

    def test_the_colours_drawn_follow_the_answer(self):
        # (answers, in pieces as a connection might cut them; the colours
        # the frames then use)
        cases = [
            ([b"\x1bP1+r636f6c6f7273=", b"323536\x1b\\", DEVICE_ATTRIBUTES], "256"),
            ([b"\x1bP1$r0;38:2::1:2:3m\x1b\\\x1bP0+r\x1b\\" + DEVICE_ATTRIBUTES], "24-bit"),
            ([b"\x1bP1$r0;38;5;16m\x1b\\\x1b", b"P1+r636f6c6f7273=3136373737323136\x1b\\\x1b[?6",
              b"2;22c"], "24-bit"),
            ([DEVICE_ATTRIBUTES], "16"),
        ]
        for answers, depth in cases:
            with self.subTest(answers=answers):
                term, frames = self.run_with_answers(answers)
                self.assertIsNone(term.status, "the run goes on")
                colours = set(re.findall(rb"\x1b\[(38;5;|38;2;|[39][0-7]m)", frames))
                self.assertTrue(colours, "the picture is drawn")
                self.assertEqual({DEPTHS.get(c, "16") for c in colours}, {depth}, colours)
                self.assertEqual(term.end(), 0)
                self.assertIn(b"Coded by Orvalix", term.output)

    def test_late_answers_are_no_keystroke(self):
        term, frames = self.run_with_answers(
            [b"\x1bP1+r636f6c6f7273=323536\x1b\\", DEVICE_ATTRIBUTES], delay_s=0.6)
        self.assertIsNone(term.status, "the run goes on")
        self.assertNotIn(b"38;5;", frames, "too late to change the colours")
        self.assertNotIn(b"=323536", frames, "nothing echoed")
        self.assertEqual(term.end(), 0)

    def test_sixel_where_the_device_attributes_include_it(self):
        # (answers, in pieces as a connection might cut them; the setting;
        # how the frames are drawn)
        cases = [
            ([VT340_ATTRIBUTES], None, "sixel"),
            ([b"\x1b[?6", b"2;4;22c"], None, "sixel"),  # foot's, cut in two
            ([b"\x1b[?64;1;2;6;9;15;18;21;22c"], None, "symbols"),  # a VT420: no sixel
            ([b"\x1b[?1;4c"], None, "symbols"),  # a VT100's graphics option is not sixel
            ([DEVICE_ATTRIBUTES], None, "symbols"),
            ([VT340_ATTRIBUTES], "symbols", "symbols"),  # the setting chooses outright
        ]
        for answers, setting, drawn in cases:
            with self.subTest(answers=answers, setting=setting):
                env = {"STARFIELD_TERMINAL_GRAPHICS": setting} if setting else {}
                term, frames = self.run_with_answers(answers, **env)
                self.assertIsNone(term.status, "the run goes on")
                self.assertEqual(drawn_as(frames), drawn)
                self.assertNotIn(b"63;1;2", frames, "nothing echoed")
                self.assertEqual(term.end(), 0)
                self.assertIn(b"Coded by Orvalix", term.output)

    def test_frames_are_synchronized_where_the_terminal_knows_how(self):
        # (the report on mode 2026 before the device attributes, whether
        # each frame is sent between the mode's set and reset)
        cases = [(b"\x1b[?2026;2$y", True), (b"\x1b[?2026;1$y", True),
                 (b"\x1b[?2026;0$y", False), (b"\x1b[?2026;4$y", False), (b"", False)]
        for report, synchronized in cases:
            for attributes in (DEVICE_ATTRIBUTES, VT340_ATTRIBUTES):
                with self.subTest(report=report, attributes=attributes):
                    term, frames = self.run_with_answers([report + attributes])
                    self.assertIsNone(term.status, "the run goes on")
                    self.assertEqual(term.end(), 0)
                    self.assertIn(b"Coded by Orvalix", term.output)
                    if not synchronized:
                        self.assertNotIn(b"2026", frames, "nothing of the mode is sent")
                        continue
                    # The whole graphics screen, its last frame included.
                    output = term.output
                    start = output.index(ENTER_GRAPHICS) + len(ENTER_GRAPHICS)
                    picture = output[start:output.index(LEAVE_GRAPHICS)]
                    # Every frame, the first included, is one set-to-reset
                    # block, and nothing lies between them.
                    writes = picture.split(BEGIN_FRAME)
                    self.assertEqual(writes[0], b"", "nothing before the first frame")
                    self.assertGreater(len(writes), 3, "frames drawn")
                    for i, write in enumerate(writes[1:-1]):
                        self.assertEqual(write.count(END_FRAME), 1, f"frame {i}")
                        self.assertTrue(write.endswith(END_FRAME), f"frame {i}")
                    # After the last: only the way back to the normal screen.
                    self.assertEqual(writes[-1].count(END_FRAME), 1, "the last frame")
                    self.assertLess(len(writes[-1].split(END_FRAME)[1]), 32)
                    self.assertIn(drawn_as(writes[1]), ("sixel", "symbols"))

    def test_a_key_typed_while_the_terminal_answers_ends_the_run(self):
        term, _ = self.run_with_answers([b"\x1bP1+r636f6c6f7273=323536\x1b\\", DEVICE_ATTRIBUTES],
                                        typed=b"x")
        self.assertEqual(term.status, 0)
        self.assertIn(b"Coded by Orvalix", term.output)


# xfonts-base's 7 x 13 in Unicode, which has the quadrant block elements;
# Xvfb's own `fixed` is Latin-1 alone, and shows them as empty boxes.
QUADRANT_FONT = "-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso10646-1"
# xterm's blank edge around the cells, as it starts.
XTERM_BORDER_PX = 2
XTERM_COLUMNS, XTERM_ROWS = 80, 30
# A pixel lit by the picture, against the black.
LIT = 60


def lit(rgb):
    return sum(rgb) > LIT


def stars_as_glyphs(shot):
    """Cells of an 80 x 30 xterm that show a star as a quadrant glyph: each
    quarter of the cell either all lit in one colour or all black, at least
    one of each. The rows and columns where the font splits the cell are
    left out, as a glyph's quarters may differ there by a pixel."""
    width, height, _ = shot
    cell_w = (width - 2 * XTERM_BORDER_PX) // XTERM_COLUMNS
    cell_h = (height - 2 * XTERM_BORDER_PX) // XTERM_ROWS
    halves_x = (range(0, cell_w // 2), range(cell_w // 2 + 1, cell_w))
    halves_y = (range(0, cell_h // 2), range(cell_h // 2 + 1, cell_h))
    found = 0
    for row in range(XTERM_ROWS):
        for column in range(XTERM_COLUMNS):
            left = XTERM_BORDER_PX + column * cell_w
            top = XTERM_BORDER_PX + row * cell_h
            lit_colours, quarters = set(), []
            for xs in halves_x:
                for ys in halves_y:
                    pixels = [screen_pixel(shot, left + x, top + y) for x in xs for y in ys]
                    on = [p for p in pixels if lit(p)]
                    if len(on) == len(pixels):
                        quarters.append(True)
                        lit_colours.update(on)
                    elif not on and all(p == (0, 0, 0) for p in pixels):
                        quarters.append(False)
                    else:
                        quarters.append(None)
            if None not in quarters and any(quarters) and not all(quarters) and \
                    len(lit_colours) == 1:
                found += 1
    return found


def star_heights(shot, rows):
    """The heights of the runs of lit pixels down each column, within each
    range of `rows`: the stars' heights on the screen."""
    width, _, _ = shot
    heights = []
    for band in rows:
        for x in range(width):
            run = 0
            for y in band:
                if lit(screen_pixel(shot, x, y)):
                    run += 1
                elif run:
                    heights.append(run)
                    run = 0
            if run:
                heights.append(run)
    return heights


class InXterm(unittest.TestCase):
    def setUp(self):
        x = Xvfb("1024x768")
        self.display = x.display
        self.addCleanup(x.stop)

    def start_xterm(self, options, inner):
        """The window of an 80 x 30 xterm on black running `inner` (a
        command), with `options`. The display is the X server's for xterm
        alone: starfield itself sees none, and draws in the terminal."""
        env = dict(os.environ, DISPLAY=self.display)
        xterm = subprocess.Popen(
            ["xterm", *options, "-geometry", f"{XTERM_COLUMNS}x{XTERM_ROWS}", "-bg", "black",
             "-e", "env", "-u", "DISPLAY", *inner, STARFIELD],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (xterm.kill(), xterm.wait()))
        return xdotool(self.display, "search", "--sync", "--onlyvisible", "--class",
                       "xterm").split()[0]

    def wait_for_logo_and_stars(self, window):
        """The screenshot, its size and the bar's bounds, once it shows the
        logo's bar and, streamed out from the middle, stars above and below
        the logo."""
        def logo_and_stars():
            shot = screenshot(self.display, window)
            width, height, _ = shot

            def pixel(x, y):
                return screen_pixel(shot, x, y)

            bar = [(x, y) for y in range(height) for x in range(width)
                   if all(abs(a - b) <= 6 for a, b in zip(pixel(x, y), BAR))]
            if len(bar) <= 200:
                return None
            top, bottom = min(y for _, y in bar), max(y for _, y in bar)
            stars = sum(1 for y in range(0, height, 2) for x in range(0, width, 2)
                        if (y < top - 40 or y > bottom + 20) and sum(pixel(x, y)) > 60
                        and pixel(x, y)[2] >= pixel(x, y)[0])
            return (shot, bar) if stars > 20 else None

        return wait_for(logo_and_stars, DEADLINE_S,
                        "the logo's bar, and stars above and below the logo", interval_s=0.2)

    def test_screenshot_shows_the_logo_and_stars_at_their_places(self):
        window = self.start_xterm(
            ["-ti", "vt340", "-xrm", "XTerm*numColorRegisters: 256", "-fa", "DejaVu Sans Mono",
             "-fs", "10"], ["STARFIELD_TERMINAL_GRAPHICS=sixel"])
        (width, height, _), bar = self.wait_for_logo_and_stars(window)
        left, right = min(x for x, _ in bar), max(x for x, _ in bar)
        top, bottom = min(y for _, y in bar), max(y for _, y in bar)
        self.assertLess(abs((left + right) / 2 - width / 2), width * 0.1, "centred across")
        self.assertLess(top, height * 0.6)
        self.assertGreater(bottom, height * 0.3)

        # Each image covers the one before it: no star is left behind. Time
        # passing is the point here, so that stars would pile up where old
        # images were drawn again (as they did along the top band).
        time.sleep(4)
        shot = screenshot(self.display, window)

        def lit_in_row(y):
            return sum(1 for x in range(width) if sum(screen_pixel(shot, x, y)) > 60)

        # The logo, 38 of the picture's 200 rows, ends with its bar.
        logo_top = bottom - height // 4
        rows = [y for y in range(height) if y < logo_top or y > bottom + 20]
        busiest = max(rows, key=lit_in_row)
        self.assertLess(lit_in_row(busiest), 60, f"stars piled up along row {busiest}")

    def test_a_vt340_asked_gets_sixel_with_no_setting(self):
        # TERM is xterm: only the terminal's device attributes say sixel.
        window = self.start_xterm(
            ["-ti", "vt340", "-xrm", "XTerm*numColorRegisters: 256", "-fa", "DejaVu Sans Mono",
             "-fs", "10"], ["-u", "STARFIELD_TERMINAL_GRAPHICS", "-u", "TERM_PROGRAM", "-u", "KITTY_WINDOW_ID",
             "TERM=xterm"])
        (_, height, _), bar = self.wait_for_logo_and_stars(window)
        bottom = max(y for _, y in bar)
        # The logo, 38 of the picture's 200 rows, ends with its bar.
        outside_the_logo = (range(0, bottom - height // 4), range(bottom + 20, height))

        def typical_star_height():
            heights = sorted(star_heights(screenshot(self.display, window), outside_the_logo))
            return heights[len(heights) // 2] if len(heights) > 20 else None

        # The picture's 200 rows fill about 480 of the screen's: a star is 2
        # or 3 pixels high. As symbols it would be half a cell: 8 pixels.
        wait_for(lambda: (typical_star_height() or 99) <= 4, DEADLINE_S,
                 "stars as the picture's own pixels", interval_s=0.2, seen=typical_star_height)

    def test_asked_xterm_gives_the_colours_that_nothing_else_names(self):
        # TERM=xterm and no COLORTERM name only 16 colours; xterm says it
        # has more, and the logo's bar is drawn in its own colour. Its font
        # has the quadrants: the stars are glyphs.
        window = self.start_xterm(["-tn", "xterm", "-fn", QUADRANT_FONT], ["-u", "COLORTERM"])

        def bar_pixels():
            shot = screenshot(self.display, window)
            width, height, _ = shot
            return sum(1 for y in range(0, height, 2) for x in range(0, width, 2)
                       if all(abs(a - b) <= 6 for a, b in zip(screen_pixel(shot, x, y), BAR)))

        # Drawn in 16 colours, the bar would never show in its own.
        wait_for(lambda: bar_pixels() > 50, DEADLINE_S, "the logo's bar in its own colour",
                 interval_s=0.2, seen=bar_pixels)
        wait_for(lambda: stars_as_glyphs(screenshot(self.display, window)) > 5, DEADLINE_S,
                 "stars drawn as quadrant glyphs on black",
                 interval_s=0.2, seen=lambda: stars_as_glyphs(screenshot(self.display, window)))


if __name__ == "__main__":
    STARFIELD = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1] + sys.argv[2:], verbosity=2)
