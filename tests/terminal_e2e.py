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

from x11_screen import Xvfb, level8, screenshot, xdotool
from x11_screen import pixel as screen_pixel

STARFIELD = None
QUADRANTS = set("\u2598\u259d\u2580\u2596\u258c\u259e\u259b\u2597\u259a\u2590\u259c\u2584\u2599"
                "\u259f\u2588")


# The logo's bar (shade 6), as the DAC's levels reach a screen.
BAR = tuple(level8(v) for v in (44, 48, 60))
SGR = re.compile(r"\x1b\[([0-9;]*)m")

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

    def result(self, name, timeout=20):
        path = os.path.join(self.work, name)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(path) and os.path.getsize(path) > 0:
                time.sleep(0.2)
                with open(path) as f:
                    return f.read().strip()
            time.sleep(0.1)
        raise AssertionError(f"no {name}")

    def wait_for_line(self, wanted, timeout=10):
        """The pane's text once a line satisfies `wanted`."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            text = self.text()
            if any(wanted(line) for line in text):
                return text
            time.sleep(0.1)
        raise AssertionError(f"no such line in {self.text()}")

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True, timeout=10)


def bar_columns(rows):
    """Columns of the cells drawn in the bar's colour."""
    return sorted({x for row in rows for x, (_, colour) in enumerate(row) if colour == BAR})


class InTmux(unittest.TestCase):
    def start(self, columns=120, rows=40, **wrapper):
        work = tempfile.mkdtemp(prefix="starfield-tmux-")
        self.addCleanup(shutil.rmtree, work)
        pane = Pane(work, columns, rows, **wrapper)
        self.addCleanup(pane.close)
        return pane

    def test_symbols_show_the_picture_and_a_key_ends_with_the_credit_line(self):
        pane = self.start()
        time.sleep(1.5)
        rows = pane.cells()
        logo_rows = [y for y, row in enumerate(rows) if any(c == BAR for _, c in row)]
        self.assertTrue(logo_rows, "the logo's bar is shown")
        self.assertTrue(all(12 <= y <= 27 for y in logo_rows), logo_rows)
        stars = sum(1 for y, row in enumerate(rows) if y < 10 or y > 30
                    for ch, _ in row if ch in QUADRANTS)
        self.assertGreater(stars, 10, "stars above and below the logo")

        pane.tmux("send-keys", "q")
        self.assertEqual(pane.result("status.txt"), "0")
        text = pane.text()
        self.assertEqual(text[0], "Coded by Orvalix")
        self.assertEqual([line for line in text[1:] if line.strip()], [])
        self.assertEqual(pane.cursor(), (0, 1))
        self.assertEqual(pane.result("after.txt"), pane.result("before.txt"))
        self.assertEqual(pane.result("left.txt"), "q", "the key is left for the shell")

    def test_ctrl_c_is_a_ctrl_break(self):
        pane = self.start()
        time.sleep(1.0)
        pane.tmux("send-keys", "C-c")
        self.assertEqual(pane.result("status.txt"), "255")
        self.assertEqual(pane.text()[:2], ["Coded by Orvalix", "^C"])
        self.assertEqual(pane.result("after.txt"), pane.result("before.txt"))

    def test_a_signal_leaves_the_normal_screen_as_it_was(self):
        pane = self.start()
        time.sleep(1.0)
        shell = pane.tmux("display", "-p", "#{pane_pid}").strip()
        pid = subprocess.run(["pgrep", "-P", shell, "-f", "starfield"], capture_output=True,
                             text=True, timeout=10).stdout.split()[0]
        os.kill(int(pid), signal.SIGTERM)
        self.assertEqual(pane.result("status.txt"), str(128 + signal.SIGTERM))
        self.assertEqual(pane.result("after.txt"), pane.result("before.txt"))
        self.assertEqual(pane.tmux("display", "-p", "#{alternate_on} #{cursor_flag}").split(),
                         ["0", "1"], "normal screen, cursor shown")
        self.assertFalse(any(ch in QUADRANTS for line in pane.text() for ch in line))

    def test_a_resized_pane_is_fitted_again(self):
        pane = self.start(120, 40)
        time.sleep(1.0)
        wide = bar_columns(pane.cells())
        pane.tmux("resize-window", "-x", "60", "-y", "20")
        time.sleep(1.0)
        rows = pane.cells()
        self.assertEqual(len([r for r in rows if r]) <= 20, True)
        narrow = bar_columns(rows)
        self.assertTrue(wide and narrow, (wide, narrow))
        # The bar spans 130 of 320 columns: about 40 % of the picture's width.
        self.assertLess(narrow[-1] - narrow[0], (wide[-1] - wide[0]) * 0.7)
        self.assertLess(narrow[-1], 60)
        self.assertLess(abs((narrow[0] + narrow[-1]) / 2 - 30), 6, "centred")
        pane.tmux("send-keys", "q")
        self.assertEqual(pane.result("status.txt"), "0")

    def test_only_a_plain_key_is_left_for_the_shell(self):
        # (key that ends the run, what the shell's prompt then holds)
        cases = [("Escape", ""), ("Up", ""), ("F5", ""), ("M-x", ""), ("C-d", ""), ("Tab", ""),
                 ("q", "q"), ("\u00e9", "\u00e9")]
        for key, left in cases:
            with self.subTest(key=key):
                pane = self.start(then=INTERACTIVE_SHELL)
                time.sleep(1.0)
                pane.tmux("send-keys", key)
                self.assertEqual(pane.result("status.txt"), "0")
                pane.wait_for_line(lambda line: line.startswith("$"))
                time.sleep(0.7)
                prompt = [line for line in pane.text() if line.startswith("$")]
                self.assertEqual(prompt, [("$ " + left).rstrip()])
                if left:
                    continue
                pane.tmux("send-keys", "-l", "echo hello")
                pane.tmux("send-keys", "Enter")
                text = pane.wait_for_line(lambda line: line == "hello")
                self.assertFalse([line for line in text if "not found" in line or "recalled" in line],
                                 text)

    def test_ctrl_z_that_cannot_stop_the_run_leaves_it_going(self):
        # The wrapper is the first process of the pane's session, without
        # job control: nothing can stop starfield, and the kernel discards
        # the stop.
        pane = self.start(120, 40)
        time.sleep(1.0)
        for columns, rows in ((80, 30), (100, 36), (120, 40)):
            pane.tmux("send-keys", "C-z")
            time.sleep(0.3)
            pane.tmux("resize-window", "-x", str(columns), "-y", str(rows))
            time.sleep(0.3)
        time.sleep(0.5)
        self.assertEqual(pane.tmux("display", "-p", "#{alternate_on} #{cursor_flag}").split(),
                         ["1", "0"], "the graphics screen, cursor hidden")
        self.assertTrue(bar_columns(pane.cells()), "the picture is drawn")
        pane.tmux("send-keys", "q")
        self.assertEqual(pane.result("status.txt"), "0")
        self.assertEqual(pane.text()[0], "Coded by Orvalix")
        self.assertEqual(pane.result("after.txt"), pane.result("before.txt"))
        self.assertEqual(pane.result("left.txt"), "q")

    def test_ctrl_z_under_a_job_control_shell_stops_and_fg_resumes(self):
        pane = self.start(command="PS1='$ ' bash --norc --noprofile -i")
        pane.wait_for_line(lambda line: line.startswith("$"))
        pane.tmux("send-keys", "-l", f"env -u DISPLAY -u WAYLAND_DISPLAY COLORTERM=truecolor {STARFIELD}")
        pane.tmux("send-keys", "Enter")
        time.sleep(1.0)
        pane.tmux("send-keys", "C-z")
        pane.wait_for_line(lambda line: "Stopped" in line)
        self.assertEqual(pane.tmux("display", "-p", "#{alternate_on}").strip(), "0")
        pane.tmux("send-keys", "-l", "fg")
        pane.tmux("send-keys", "Enter")
        time.sleep(1.0)
        self.assertEqual(pane.tmux("display", "-p", "#{alternate_on}").strip(), "1")
        self.assertTrue(bar_columns(pane.cells()), "the picture is drawn again")
        pane.tmux("send-keys", "-l", "x")
        text = pane.wait_for_line(lambda line: line == "Coded by Orvalix")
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
        self.assertEqual(pane.tmux("display", "-p", "#{alternate_on} #{cursor_flag}").split(),
                         ["0", "1"])

    def test_the_colour_question_leaves_nothing_on_the_screen_or_for_the_shell(self):
        # Nothing says more than 16 colours, so starfield asks tmux, which
        # answers only the device attributes.
        pane = self.start(env="COLORTERM= TERM=xterm", then=INTERACTIVE_SHELL)
        time.sleep(1.5)
        shown = {ch for line in pane.text() for ch in line}
        self.assertTrue(shown & QUADRANTS, "the picture is drawn")
        self.assertLessEqual(shown, QUADRANTS | {" "}, "nothing but the picture")
        pane.tmux("send-keys", "q")
        self.assertEqual(pane.result("status.txt"), "0")
        with open(os.path.join(pane.work, "stderr.txt")) as f:
            self.assertEqual(f.read(), "")
        pane.wait_for_line(lambda line: line.startswith("$"))
        time.sleep(0.7)
        self.assertEqual([line for line in pane.text() if line.strip()],
                         ["Coded by Orvalix", "$ q"])


COLOUR_QUERY_END = b"\x1b[c"
DEPTHS = {b"38;5;": "256", b"38;2;": "24-bit"}
DEVICE_ATTRIBUTES = b"\x1b[?1;2c"


class FakeTerminal:
    """starfield as the first process of a session on a pseudo-terminal whose
    other end is this: it sees every byte written and answers the colour
    question as a test tells it."""

    def __init__(self):
        env = no_display_env(STARFIELD_DISPLAY="terminal", TERM="xterm")
        env.pop("COLORTERM", None)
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


class ColourQuestionOnAPseudoTerminal(unittest.TestCase):
    """Where nothing in the environment names more than 16 colours."""

    def run_with_answers(self, answers, delay_s=0.0, typed=b""):
        term = FakeTerminal()
        self.addCleanup(term.end)
        asked_at = term.wait_for_question()
        time.sleep(delay_s)
        for piece in answers:
            term.type(typed + piece)
            typed = b""
            time.sleep(0.02)
        term.read(1.0)
        return term, term.output[asked_at:]

    def test_the_colours_drawn_follow_the_answer(self):
        # (answers, in pieces as a connection might cut them; the colours
        # the frames then use)
        cases = [
            ([b"\x1bP1+r636f6c6f7273=", b"323536\x1b\\", DEVICE_ATTRIBUTES], "256"),
            ([b"\x1bP1$r0;38:2::1:2:3m\x1b\\\x1bP0+r\x1b\\" + DEVICE_ATTRIBUTES], "24-bit"),
            ([b"\x1bP1$r0;38;5;16m\x1b\\\x1b", b"P1+r636f6c6f7273=3136373737323136\x1b\\\x1b[?6",
              b"2;4c"], "24-bit"),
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

    def test_a_key_typed_while_the_terminal_answers_ends_the_run(self):
        term, _ = self.run_with_answers([b"\x1bP1+r636f6c6f7273=323536\x1b\\", DEVICE_ATTRIBUTES],
                                        typed=b"x")
        self.assertEqual(term.status, 0)
        self.assertIn(b"Coded by Orvalix", term.output)


class InXterm(unittest.TestCase):
    def setUp(self):
        x = Xvfb("1024x768")
        self.display = x.display
        self.addCleanup(x.stop)

    def test_screenshot_shows_the_logo_and_stars_at_their_places(self):
        # The display is the X server's for xterm alone: starfield itself
        # sees none, and draws sixel in the terminal.
        env = dict(os.environ, DISPLAY=self.display)
        inner = ["env", "-u", "DISPLAY", "STARFIELD_TERMINAL_GRAPHICS=sixel", STARFIELD]
        xterm = subprocess.Popen(
            ["xterm", "-ti", "vt340", "-xrm", "XTerm*numColorRegisters: 256", "-fa",
             "DejaVu Sans Mono", "-fs", "10", "-geometry", "80x30", "-bg", "black", "-e", *inner],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (xterm.kill(), xterm.wait()))
        window = xdotool(self.display, "search", "--sync", "--onlyvisible", "--class",
                         "xterm").split()[0]
        time.sleep(2.5)
        shot = screenshot(self.display, window)
        width, height, _ = shot

        def pixel(x, y):
            return screen_pixel(shot, x, y)

        bar = [(x, y) for y in range(height) for x in range(width)
               if all(abs(a - b) <= 6 for a, b in zip(pixel(x, y), BAR))]
        self.assertGreater(len(bar), 200, "the logo's bar is shown")
        left, right = min(x for x, _ in bar), max(x for x, _ in bar)
        top, bottom = min(y for _, y in bar), max(y for _, y in bar)
        self.assertLess(abs((left + right) / 2 - width / 2), width * 0.1, "centred across")
        self.assertLess(top, height * 0.6)
        self.assertGreater(bottom, height * 0.3)
        stars = sum(1 for y in range(0, height, 2) for x in range(0, width, 2)
                    if (y < top - 40 or y > bottom + 20) and sum(pixel(x, y)) > 60
                    and pixel(x, y)[2] >= pixel(x, y)[0])
        self.assertGreater(stars, 20, "stars above and below the logo")

    def test_asked_xterm_gives_the_colours_that_nothing_else_names(self):
        # TERM=xterm and no COLORTERM name only 16 colours; xterm says it
        # has more, and the logo's bar is drawn in its own colour.
        env = dict(os.environ, DISPLAY=self.display)
        inner = ["env", "-u", "DISPLAY", "-u", "COLORTERM", STARFIELD]
        xterm = subprocess.Popen(
            ["xterm", "-tn", "xterm", "-fa", "DejaVu Sans Mono", "-fs", "10", "-geometry", "80x30",
             "-bg", "black", "-e", *inner],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (xterm.kill(), xterm.wait()))
        window = xdotool(self.display, "search", "--sync", "--onlyvisible", "--class",
                         "xterm").split()[0]
        time.sleep(2.5)
        shot = screenshot(self.display, window)
        width, height, _ = shot
        bar = [(x, y) for y in range(0, height, 2) for x in range(0, width, 2)
               if all(abs(a - b) <= 6 for a, b in zip(screen_pixel(shot, x, y), BAR))]
        self.assertGreater(len(bar), 50, "the logo's bar in its own colour")


if __name__ == "__main__":
    STARFIELD = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1] + sys.argv[2:], verbosity=2)
