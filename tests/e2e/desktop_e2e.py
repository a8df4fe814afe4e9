#!/usr/bin/env python3
"""The real starfield in a real window under Xvfb, with a pseudo-terminal as
its controlling terminal, driven by xdotool and by typing into the terminal.

Usage: desktop_e2e.py STARFIELD X11_CLOSE_WINDOW
"""
import fcntl
import os
import pty
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest

# What the tests share lives in tests/helpers/.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "helpers"))
from waiting import DEADLINE_S, process_state, read_until_quiet, signal_pending, wait_for
from x11_screen import Xvfb, level8, pixel, screenshot, xdotool

STARFIELD = X11_CLOSE_WINDOW = None
CLEAR = b"\033[H\033[2J"
CREDIT = b"Coded by Orvalix\r\n"


# DAC levels of the ramp entries the checks look for.
SHADE_6 = tuple(level8(v) for v in (44, 48, 60))
# Stars a picture shows around the logo, every third pixel looked at, once
# they have streamed out from the middle.
MIN_STARS = 21


def starfield_window(display, proc):
    """The window of starfield's run `proc` once it shows; the run's own
    words (its stderr, where it is a pipe) if it ends first."""
    def search(*options):
        return subprocess.run(["xdotool", "search", *options, "--name", "^starfield$"],
                              env=dict(os.environ, DISPLAY=display),
                              capture_output=True, text=True, timeout=10).stdout.split()

    def shown():
        if proc.poll() is not None:
            words = proc.stderr.read().decode() if proc.stderr else ""
            raise AssertionError(f"starfield ended with {proc.returncode} before its "
                                 f"window showed: {words!r}")
        found = search("--onlyvisible")
        return found[0] if found else None

    return wait_for(shown, DEADLINE_S, "starfield's window shown", interval_s=0.1,
                    seen=lambda: f"windows of that name, shown or not: {search()}")


def wait_for_picture(display, window):
    """A screenshot of the window once it shows the logo's bar: the run has
    its window, terminal and signal handlers, and draws frames."""
    def shown():
        shot = screenshot(display, window)
        return shot if bar_shown(shot, *fit_picture(*shot[:2])) else None

    return wait_for(shown, DEADLINE_S, "the logo's bar in the window")


def sent_over_sleeps(pid, sleeps=10):
    """The writes that process `pid` makes (each frame sent to the X server
    is at least one) over its next `sleeps` sleeps (between frames, or
    waiting on the server's replies), from /proc."""
    def counter(name, field):
        with open(f"/proc/{pid}/{name}") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        raise AssertionError(f"no {field} in /proc/{pid}/{name}")

    writes = counter("io", "syscw")
    slept = counter("status", "voluntary_ctxt_switches")
    wait_for(lambda: counter("status", "voluntary_ctxt_switches") >= slept + sleeps, DEADLINE_S,
             f"{sleeps} sleeps of process {pid}")
    return counter("io", "syscw") - writes


class Run:
    """One starfield process with a pseudo-terminal as its controlling terminal."""

    def __init__(self, display, extra_env=None, arguments=("ignored", "--arguments"),
                 prefix=()):
        """`prefix`: a command that runs starfield in its place (exec'ing
        it, so that the process is starfield's)."""
        self.master, self.slave = pty.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.settings_before = termios.tcgetattr(self.slave)
        self.stdout = tempfile.TemporaryFile()
        # Not a screensaver's hack unless a test makes it one.
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "XSCREENSAVER_WINDOW")}
        if display:
            env["DISPLAY"] = display
        env.update(extra_env or {})
        self.display = display
        self.output = b""

        def become_terminal_owner():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.proc = subprocess.Popen(
            [*prefix, STARFIELD, *arguments], stdin=self.slave, stdout=self.stdout,
            stderr=subprocess.PIPE, env=env, preexec_fn=become_terminal_owner)

    def xdo(self, *args, timeout=10):
        return xdotool(self.display, *args, timeout=timeout)

    def window(self):
        return starfield_window(self.display, self.proc)

    def screenshot(self, window):
        return screenshot(self.display, window)

    def wait_for_picture(self):
        """The window, once it shows the logo's bar (see wait_for_picture)."""
        window = self.window()
        wait_for_picture(self.display, window)
        return window

    def wait(self, timeout=20):
        status = self.proc.wait(timeout)
        self.stderr = self.proc.stderr.read().decode()
        self.drain()
        self.stdout.seek(0)
        self.stdout_text = self.stdout.read()
        return status

    def drain(self):
        self.output += read_until_quiet(self.master)

    def type(self, data):
        os.write(self.master, data)

    def unread_input(self):
        """Bytes typed into the terminal and not read by the program."""
        attrs = termios.tcgetattr(self.slave)
        attrs[3] &= ~termios.ICANON
        attrs[6][termios.VMIN] = 0
        attrs[6][termios.VTIME] = 0
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        try:
            return os.read(self.slave, 100)
        except BlockingIOError:
            return b""

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.proc.stderr.close()
        os.close(self.master)
        os.close(self.slave)
        self.stdout.close()


def close_to(colour, expected, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def fit_picture(width, height, square=False):
    """(x, y, width, height) of the picture's place in the window: 4:3, or
    8:5 with square pixels, centred."""
    ratio_w, ratio_h = (8, 5) if square else (4, 3)
    if width * ratio_h <= height * ratio_w:
        w, h = width, width * ratio_h // ratio_w
    else:
        w, h = height * ratio_w // ratio_h, height
    return (width - w) // 2, (height - h) // 2, w, h


def bar_points(left, top, width, height):
    """Where image row 30 of the logo, its bar (shade 6), lies in a picture at
    (left, top) of width x height pixels."""
    sx, sy = width / 320, height / 200
    return [(int(left + (81 + c + 0.5) * sx), int(top + (70 + 30 + 0.5) * sy))
            for c in range(20, 121, 10)]


def bar_shown(shot, left, top, width, height):
    return all(close_to(pixel(shot, x, y), SHADE_6)
               for x, y in bar_points(left, top, width, height))


def stars(shot, left, top, width, height):
    """Every third pixel lit outside the logo in a picture at (left, top) of
    width x height pixels, as (x, y, colour)."""
    sx, sy = width / 320, height / 200
    found = []
    for y in range(top, top + height, 3):
        for x in range(left, left + width, 3):
            inside_logo = (left + 81 * sx <= x < left + 222 * sx and
                           top + 70 * sy <= y < top + 108 * sy)
            colour = pixel(shot, x, y)
            if not inside_logo and sum(colour) > 60:
                found.append((x, y, colour))
    return found


def text_screen_shown(shot, square=False):
    """The text screen's place in the window and its pixels, (width, height,
    rgb), once it shows: the credit line drawn, black below it and the
    cursor's row (where the graphics always have the logo); else None."""
    x, y, width, height = fit_picture(*shot[:2], square)
    below = range(y + height * 40 // 400, y + height, 3)
    if any(pixel(shot, column, row) != (0, 0, 0)
           for row in below for column in range(x, x + width, 3)):
        return None
    band = cropped(shot, x, y, width * CREDIT_BAND[0] // 640, height * 16 // 400)
    if not any(close_to(band[i:i + 3], (170, 170, 170), 40) for i in range(0, len(band), 3)):
        return None
    return width, height, cropped(shot, x, y, width, height)


def resized(width, height, rgb, new_width, new_height):
    """rgb bytes of width x height resized by ImageMagick."""
    return subprocess.run(
        ["convert", "-size", f"{width}x{height}", "-depth", "8", "rgb:-",
         "-resize", f"{new_width}x{new_height}!", "-depth", "8", "rgb:-"],
        input=rgb, capture_output=True, timeout=20, check=True).stdout


def cropped(shot, x, y, width, height):
    """The rgb bytes of a screenshot's rectangle."""
    shot_width, _, rgb = shot
    return b"".join(rgb[((y + row) * shot_width + x) * 3:((y + row) * shot_width + x + width) * 3]
                    for row in range(height))


def project_version():
    """The version the build gives the programs: the project's, in CMakeLists.txt."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt")
    with open(source) as cmake:
        return re.search(r"project\(starfield VERSION (\S+)", cmake.read()).group(1)


TEXT_SCREEN = (640, 400)
# The credit line's 16 cells and the next, on the text screen's 640 x 400.
CREDIT_BAND = (17 * 8, 16)


class Desktop(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = Xvfb()

    @classmethod
    def tearDownClass(cls):
        cls.x.stop()

    def start(self, extra_env=None, display=True):
        run = Run(self.x.display if display else None, extra_env)
        self.addCleanup(run.close)
        return run

    def check_logo_and_stars(self, shot, left, top, width, height, min_stars=MIN_STARS):
        """The logo's bar at its place and stars around it, for a picture at
        (left, top) of width x height pixels."""
        for x, y in bar_points(left, top, width, height):
            self.assertTrue(close_to(pixel(shot, x, y), SHADE_6), (x, y, pixel(shot, x, y)))
        lit = stars(shot, left, top, width, height)
        for x, y, (r, _, b) in lit:
            self.assertGreaterEqual(b, r, (x, y))
        self.assertGreaterEqual(len(lit), min_stars)

    def wait_for_logo_and_stars(self, run, window, size=None, square=False):
        """A screenshot of the window once it is `size` (any, if None) and
        the picture fitted to it shows the logo's bar at its place and stars
        around it."""
        def shown():
            shot = run.screenshot(window)
            if size is not None and shot[:2] != size:
                return None
            picture = fit_picture(*shot[:2], square)
            ready = bar_shown(shot, *picture) and len(stars(shot, *picture)) >= MIN_STARS
            return shot if ready else None

        return wait_for(shown, DEADLINE_S,
                        f"the logo's bar and stars in the window at {size or 'its size'}")

    def test_window_shows_logo_and_stars_at_4_3_and_letterboxes(self):
        run = self.start()
        window = run.window()
        shot = self.wait_for_logo_and_stars(run, window)
        self.assertEqual(shot[:2], (960, 720))
        self.check_logo_and_stars(shot, 0, 0, 960, 720)

        run.xdo("windowmove", "--sync", window, "0", "0")
        run.xdo("windowsize", "--sync", window, "1200", "600")
        shot = self.wait_for_logo_and_stars(run, window, (1200, 600))
        for x in range(0, 200, 7):
            for y in range(0, 600, 7):
                self.assertEqual(pixel(shot, x, y), (0, 0, 0), (x, y))
                self.assertEqual(pixel(shot, 1199 - x, y), (0, 0, 0), (x, y))
        self.check_logo_and_stars(shot, 200, 0, 800, 600)

        run.xdo("windowfocus", "--sync", window)
        run.xdo("key", "space")
        self.assertEqual(run.wait(), 0)

    def test_without_shared_memory_the_pixels_go_through_the_connection(self):
        """An X server that offers no MIT-SHM (as over the network), and one
        that cannot attach our memory, in an IPC namespace of our own: its
        refusal is no error that ends the run."""
        own_namespace = os.geteuid() == 0 and shutil.which("unshare")
        for what, without, prefix in [
                ("no MIT-SHM", ["MIT-SHM"], ()),
                *([("memory out of reach", [], ("unshare", "--ipc"))] if own_namespace else [])]:
            with self.subTest(what):
                x = Xvfb("1024x768", without=without)
                self.addCleanup(x.stop)
                run = Run(x.display, prefix=prefix)
                self.addCleanup(run.close)
                window = run.window()
                first = self.wait_for_logo_and_stars(run, window)
                wait_for(lambda: run.screenshot(window) != first, DEADLINE_S, "a later frame")
                self.check_logo_and_stars(run.screenshot(window), 0, 0, 960, 720)
                run.proc.send_signal(signal.SIGTERM)
                self.assertEqual(run.wait(), -signal.SIGTERM, run.stderr)
                self.assertEqual(run.stderr, "")

    def test_square_pixels(self):
        run = self.start({"STARFIELD_ASPECT": "square"})
        window = run.window()
        shot = self.wait_for_logo_and_stars(run, window, square=True)
        self.assertEqual(shot[:2], (960, 600))
        self.check_logo_and_stars(shot, 0, 0, 960, 600)

    def test_key_in_window_ends_with_the_credit_line(self):
        run = self.start()
        window = run.wait_for_picture()
        run.xdo("windowfocus", "--sync", window)
        run.xdo("key", "a")
        self.assertEqual(run.wait(), 0, run.stderr)
        self.assertEqual(run.output, CLEAR + CREDIT)
        self.assertEqual(run.stdout_text, b"")
        self.assertEqual(termios.tcgetattr(run.slave), run.settings_before)
        self.assertEqual(run.unread_input(), b"")

    def test_byte_typed_in_terminal_ends_the_run_and_stays_for_the_shell(self):
        run = self.start()
        run.wait_for_picture()
        run.type(b"x")
        self.assertEqual(run.wait(), 0, run.stderr)
        self.assertEqual(run.output, CLEAR + CREDIT, "the typed byte is not echoed")
        self.assertEqual(termios.tcgetattr(run.slave), run.settings_before)
        self.assertEqual(run.unread_input(), b"x")

    def test_ctrl_c_in_terminal_is_a_ctrl_break(self):
        run = self.start()
        run.wait_for_picture()
        run.type(b"\x03")
        self.assertEqual(run.wait(), 255, run.stderr)
        self.assertEqual(run.output, CLEAR + CREDIT + b"^C\r\n")
        self.assertEqual(run.stdout_text, b"")
        self.assertEqual(termios.tcgetattr(run.slave), run.settings_before)
        self.assertEqual(run.unread_input(), b"")

    def test_close_button_ends_normally_leaving_nothing_to_read(self):
        run = self.start()
        window = run.wait_for_picture()
        subprocess.run([X11_CLOSE_WINDOW, window], env=dict(os.environ, DISPLAY=self.x.display),
                       check=True, timeout=10)
        self.assertEqual(run.wait(), 0, run.stderr)
        self.assertEqual(run.output, CLEAR + CREDIT)
        self.assertEqual(termios.tcgetattr(run.slave), run.settings_before)
        self.assertEqual(run.unread_input(), b"")

    def test_every_way_out_by_signal_restores_the_terminal(self):
        """The harness does not repair the terminal: what the program leaves is
        what is checked."""
        def stop_continue_key(run):
            # As a user's Ctrl-Z, fg and key come: each taken by the run
            # before the next, and none shows until the key ends the run.
            # The run leads its own session, where no job control shell
            # could resume it: the kernel discards the stop, and the run is
            # never stopped (T).
            for sent in (signal.SIGTSTP, signal.SIGCONT):
                run.proc.send_signal(sent)
                wait_for(lambda: not signal_pending(run.proc.pid, sent), DEADLINE_S,
                         f"{sent.name} taken by the run")
                self.assertNotEqual(process_state(run.proc.pid), "T")
            run.type(b"k")

        # SIGTERM and SIGHUP end the run, the terminal put back, then kill
        # it, so that a parent sees it killed (a shell shows 128 + N).
        cases = [  # (what happens, expected status: > 0 exit code, < 0 killed by signal)
            (lambda run: run.proc.send_signal(signal.SIGTERM), -signal.SIGTERM),
            (lambda run: run.proc.send_signal(signal.SIGHUP), -signal.SIGHUP),
            (lambda run: run.proc.send_signal(signal.SIGQUIT), -signal.SIGQUIT),
            (lambda run: run.proc.send_signal(signal.SIGABRT), -signal.SIGABRT),
            (stop_continue_key, 0),
        ]
        for act, expected in cases:
            with self.subTest(expected=expected):
                run = self.start()
                run.wait_for_picture()
                act(run)
                self.assertEqual(run.wait(), expected, run.stderr)
                self.assertEqual(termios.tcgetattr(run.slave), run.settings_before)
                self.assertEqual(run.stdout_text, b"")

    def test_a_window_destroyed_under_it_is_one_line_status_1(self):
        """Destroyed by another client, not closed by its button: Xlib's
        report of the failed request is not for the user."""
        run = self.start()
        window = run.wait_for_picture()
        run.xdo("windowclose", window)
        self.assertEqual(run.wait(), 1, run.stderr)
        self.assertEqual(run.stderr, "starfield: the window went away\n")
        self.assertEqual(run.stdout_text, b"")
        self.assertEqual(termios.tcgetattr(run.slave), run.settings_before)

    def test_x_server_going_away_restores_the_terminal(self):
        x = Xvfb()
        try:
            run = Run(x.display)
            self.addCleanup(run.close)
            run.wait_for_picture()
        finally:
            x.proc.kill()
            x.proc.wait()
        self.assertEqual(run.wait(), 1)
        # Ours, not Xlib's: its line (or two) depends on how the connection
        # broke.
        self.assertEqual(run.stderr, "starfield: the connection to the X server was lost\n")
        self.assertEqual(termios.tcgetattr(run.slave), run.settings_before)

    def test_slow_machine_still_serves_the_window_between_frames(self):
        """At a frame every twenty seconds the wait for the next frame is
        long; the window is redrawn and closed while it lasts. (Screenshots
        take seconds each on a machine busy with other tests.)"""
        frame_s = 20.0
        # The first frame comes after the start, or after the last
        # screenshot that did not show it.
        before_first_frame = time.monotonic()
        run = self.start({"STARFIELD_SPEED": str(1 / frame_s)})
        window = run.window()

        def first_frame():
            nonlocal before_first_frame
            asked = time.monotonic()
            if bar_shown(run.screenshot(window), 0, 0, 960, 720):
                return True
            before_first_frame = asked
            return False

        wait_for(first_frame, DEADLINE_S, "the first frame's logo")
        second_frame_due = before_first_frame + frame_s
        run.xdo("windowmove", "--sync", window, "0", "0")
        run.xdo("windowsize", "--sync", window, "480", "360")

        def redrawn():
            shot = run.screenshot(window)
            # Taken before the second frame: the picture shown at the new
            # size is the first frame, redrawn between frames.
            if time.monotonic() >= second_frame_due or shot[:2] != (480, 360):
                return None
            picture = fit_picture(*shot[:2])
            return shot if bar_shown(shot, *picture) and stars(shot, *picture) else None

        shot = wait_for(redrawn, max(0.0, second_frame_due - time.monotonic()),
                        "the window at 480 x 360 redrawn before the next frame")
        self.check_logo_and_stars(shot, 0, 0, 480, 360, min_stars=1)

        started = time.monotonic()
        subprocess.run([X11_CLOSE_WINDOW, window], env=dict(os.environ, DISPLAY=self.x.display),
                       check=True, timeout=10)
        self.assertEqual(run.wait(), 0, run.stderr)
        # The frame under way ends, then the shut-down: one frame time.
        self.assertLess(time.monotonic() - started, frame_s + 0.5)
        self.assertEqual(run.output, CLEAR + CREDIT)

    def test_help_and_version_need_neither_display_nor_terminal(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        for option in ("--help", "--version"):
            with self.subTest(option):
                r = subprocess.run([STARFIELD, "ignored", option], stdin=subprocess.DEVNULL,
                                   capture_output=True, start_new_session=True, env=env,
                                   timeout=20)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stderr, b"")
                if option == "--version":
                    self.assertEqual(r.stdout, f"starfield {project_version()}\n".encode())
                    continue
                usage = r.stdout.decode()
                self.assertTrue(usage.startswith("Usage: starfield"), usage)
                for named in ("STARFIELD_SPEED", "STARFIELD_ASPECT", "STARFIELD_FULLSCREEN",
                              "STARFIELD_FPS", "STARFIELD_DISPLAY", "STARFIELD_TERMINAL_GRAPHICS",
                              "--root", "--window-id", "XSCREENSAVER_WINDOW", "Exit status",
                              "255", "SIGTERM"):
                    self.assertIn(named, usage)
                self.assertTrue(all(len(line) <= 80 for line in usage.splitlines()), usage)

    def test_help_and_version_start_nothing_with_a_display_and_a_terminal(self):
        for option in ("--help", "--version"):
            with self.subTest(option):
                run = Run(self.x.display, arguments=(option, "--root"))
                self.addCleanup(run.close)
                self.assertEqual(run.wait(), 0, run.stderr)
                self.assertNotEqual(run.stdout_text, b"")
                self.assertEqual(run.output, b"", "the terminal untouched")
                self.assertEqual(termios.tcgetattr(run.slave), run.settings_before)

    def test_other_arguments_are_ignored(self):
        run = Run(self.x.display, arguments=("--foo", "-help", "--versions", "help"))
        self.addCleanup(run.close)
        window = run.wait_for_picture()
        run.xdo("windowfocus", "--sync", window)
        run.xdo("key", "a")
        self.assertEqual(run.wait(), 0, run.stderr)
        self.assertEqual(run.output, CLEAR + CREDIT)

    def test_no_display_and_no_terminal_one_line_status_1(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        r = subprocess.run([STARFIELD], stdin=subprocess.DEVNULL, capture_output=True,
                           start_new_session=True, env=env, timeout=20)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.count(b"\n"), 1, r.stderr)
        self.assertIn(b"no display is named", r.stderr)
        self.assertEqual(r.stdout, b"")

    def text_screen_in_window(self, size, extra_env=None):
        """Starts starfield with no terminal, gives its window `size`, ends
        the animation with a key and, once the window shows the text screen,
        returns its place in the window: (width, height, rgb)."""
        env = dict(os.environ, DISPLAY=self.x.display, **(extra_env or {}))
        stderr = tempfile.TemporaryFile()
        self.addCleanup(stderr.close)
        proc = subprocess.Popen([STARFIELD], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=stderr, env=env, start_new_session=True)
        self.addCleanup(lambda: (proc.poll() is None and proc.kill(), proc.wait()))
        display = self.x.display
        window = starfield_window(display, proc)
        xdotool(display, "windowsize", "--sync", window, *map(str, size))
        wait_for(lambda: screenshot(display, window)[:2] == size, DEADLINE_S,
                 f"the window at {size}")
        xdotool(display, "windowfocus", "--sync", window)
        xdotool(display, "key", "a")
        square = (extra_env or {}).get("STARFIELD_ASPECT") == "square"
        shown = wait_for(lambda: text_screen_shown(screenshot(display, window), square), DEADLINE_S,
                         "the text screen")
        # A key ends it, so that the next run's window is the only one.
        xdotool(display, "key", "a")
        status = proc.wait(timeout=10)
        stderr.seek(0)
        self.assertEqual(status, 0, stderr.read().decode())
        return shown

    def test_the_text_screen_is_enlarged_and_shrunk_smoothly(self):
        """At any size the text screen reads as at 640 x 400, its strokes
        even and none of them lost."""
        reference = self.text_screen_in_window(TEXT_SCREEN, {"STARFIELD_ASPECT": "square"})
        self.assertEqual(reference[:2], TEXT_SCREEN)
        lit = sum(1 for i in range(0, len(reference[2]), 3) if reference[2][i] > 0)
        self.assertGreater(lit, 300, "the credit line")
        for size in ((1000, 300), (960, 720)):
            with self.subTest(window=size):
                width, height, rgb = self.text_screen_in_window(size)
                # Compared at the smaller of the two sizes: the window's
                # shrunk to 640 x 400, or the reference to the window's.
                if width >= TEXT_SCREEN[0]:
                    shown, expected = resized(width, height, rgb, *TEXT_SCREEN), reference[2]
                    width, height = TEXT_SCREEN
                else:
                    shown, expected = rgb, resized(*reference, width, height)
                band_width = CREDIT_BAND[0] * width // TEXT_SCREEN[0]
                band_height = CREDIT_BAND[1] * height // TEXT_SCREEN[1]
                errors = [max(abs(shown[i + k] - expected[i + k]) for k in range(3))
                          for row in range(band_height)
                          for i in range(row * width * 3, (row * width + band_width) * 3, 3)]
                mean = sum(errors) / len(errors)
                # Picking the nearest pixels gives a mean of 9.5 at 960 x 720
                # and 15 at 1000 x 300, and strokes lost or doubled whole.
                self.assertLess(mean, 8.0)
                self.assertLess(max(errors), 80)

    def test_without_a_terminal_the_window_shows_the_text_screen(self):
        """Started from a desktop menu: no controlling terminal."""
        env = dict(os.environ, DISPLAY=self.x.display)
        proc = subprocess.Popen([STARFIELD], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, env=env, start_new_session=True)
        self.addCleanup(lambda: (proc.poll() is None and proc.kill(), proc.wait(),
                                 proc.stderr.close()))
        display = self.x.display
        window = starfield_window(display, proc)
        wait_for_picture(display, window)
        xdotool(display, "windowfocus", "--sync", window)
        xdotool(display, "key", "a")
        pressed = time.monotonic()
        # When it ends, apart from how long the looking below takes.
        ended_at = []
        waiter = threading.Thread(target=lambda: (proc.wait(), ended_at.append(time.monotonic())))
        waiter.start()

        def text_screen():
            shot = screenshot(display, window)
            return shot if text_screen_shown(shot) else None

        width, height, rgb = shot = wait_for(text_screen, DEADLINE_S, "the text screen")
        sx, sy = width / 640, height / 400  # the 640 x 400 text screen at 4:3
        grey = (170, 170, 170)

        def lit(x0, y0, x1, y1):
            return [(x, y) for y in range(int(y0 * sy), int(y1 * sy))
                    for x in range(int(x0 * sx), int(x1 * sx)) if pixel(shot, x, y) != (0, 0, 0)]

        credit = lit(0, 0, 16 * 8, 16)
        self.assertGreater(len(credit), 300, "the credit line's 16 characters")
        # Grey, and between its strokes and the black the smoothing's greys.
        colours = [pixel(shot, x, y) for x, y in credit]
        self.assertTrue(all(max(c) - min(c) <= 2 and max(c) <= 172 for c in colours), colours)
        self.assertGreater(sum(close_to(c, grey, 4) for c in colours), 150)
        self.assertEqual(lit(16 * 8, 0, 640, 16), [], "nothing after the credit line")
        self.assertEqual(lit(8, 16, 640, 400), [], "nothing below it but the cursor")
        waiter.join(timeout=10)
        self.assertEqual(proc.returncode, 0)
        self.assertLess(ended_at[0] - pressed, 6.5)

    def test_alt_enter_fills_the_screen_without_a_window_manager(self):
        """No window manager carries out fullscreen here: the window takes
        the whole screen itself, and gives it back."""
        screen, window_size = (1280, 1024), (960, 720)
        cases = [({}, window_size, screen), ({"STARFIELD_FULLSCREEN": "1"}, screen, window_size)]
        for env, first, second in cases:
            with self.subTest(env=env):
                run = self.start(env)
                window = run.window()

                def placed(size):
                    geometry = run.xdo("getwindowgeometry", window)
                    position = "0,0" if size == screen else None
                    return (f"Geometry: {size[0]}x{size[1]}" in geometry and
                            (position is None or f"Position: {position} " in geometry))

                def picture_fitted(size):
                    shot = run.screenshot(window)
                    if shot[:2] != size:
                        return None
                    x, y, width, height = fit_picture(*size)
                    # The logo's bar in the middle, and black bars around
                    # the picture where it does not fill the window.
                    bar = pixel(shot, x + width // 2, y + int((70 + 30.5) * height / 200))
                    bars_black = all(pixel(shot, x + width // 2, row) == (0, 0, 0)
                                     for row in range(0, y))
                    return shot if close_to(bar, SHADE_6) and bars_black else None

                for size in (first, second, first):
                    wait_for(lambda: placed(size), DEADLINE_S, f"the window at {size}",
                             interval_s=0.1)
                    shot = wait_for(lambda: picture_fitted(size), DEADLINE_S,
                                    f"the picture fitted to {size}", interval_s=0.1)
                    self.check_logo_and_stars(shot, *fit_picture(*size))
                    run.xdo("windowfocus", "--sync", window)
                    run.xdo("key", "alt+Return")
                self.assertIsNone(run.proc.poll(), "Alt+Enter is not a keystroke for the demo")
                run.xdo("key", "Escape")
                self.assertEqual(run.wait(), 0, run.stderr)

    def test_window_asked_for_without_a_display_one_line_status_1(self):
        run = self.start({"STARFIELD_DISPLAY": "window"}, display=False)
        self.assertEqual(run.wait(), 1)
        self.assertEqual(run.stderr.count("\n"), 1, run.stderr)
        self.assertIn("starfield: cannot open a display", run.stderr)
        self.assertEqual(run.output, b"")
        self.assertEqual(termios.tcgetattr(run.slave), run.settings_before)

    def test_a_display_where_no_x_server_answers_one_line_status_1(self):
        """A DISPLAY left from a session that has ended: SDL would draw off
        screen, a run nobody sees and nothing ends."""
        number = next(n for n in range(4711, 4800)
                      if not os.path.exists(f"/tmp/.X11-unix/X{n}")
                      and not os.path.exists(f"/tmp/.X{n}-lock"))
        run = Run(f":{number}", {"WAYLAND_DISPLAY": ""})
        self.addCleanup(run.close)
        self.assertEqual(run.wait(), 1)
        self.assertEqual(run.stderr, "starfield: cannot open a display: no window system "
                                     f"answers at DISPLAY=:{number} (SDL: x11 not available)\n")
        self.assertEqual(run.output, b"")
        self.assertEqual(termios.tcgetattr(run.slave), run.settings_before)

    def test_unusable_settings_are_refused_before_any_window(self):
        cases = [("STARFIELD_SPEED", "fast"), ("STARFIELD_SPEED", "-5"),
                 ("STARFIELD_SPEED", "1e-9"), ("STARFIELD_ASPECT", "wide"),
                 ("STARFIELD_FULLSCREEN", "yes"), ("STARFIELD_DISPLAY", "screen"),
                 ("STARFIELD_TERMINAL_GRAPHICS", "ascii")]
        for name, value in cases:
            with self.subTest(setting=name, value=value):
                run = self.start({name: value})
                self.assertEqual(run.wait(), 2)
                self.assertEqual(run.stderr.count("\n"), 1, run.stderr)
                self.assertIn(f"{name}={value}", run.stderr)
                self.assertEqual(run.output, b"")


class DesktopWithWindowManager(unittest.TestCase):
    """Fullscreen needs a window manager to carry it out."""

    @classmethod
    def setUpClass(cls):
        cls.x = Xvfb()
        env = dict(os.environ, DISPLAY=cls.x.display)
        cls.wm = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def root_has_check_window():
            return "window id" in subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
                text=True, timeout=10).stdout

        # Its check window is set early in its start-up, and a window mapped
        # while it still starts up may wait unseen until some later event:
        # a probe window that it frames says it is running (a probe not
        # framed in a while is made again, which is such an event).
        def probe_framed():
            probe = subprocess.Popen(["xmessage", "-name", "wm-probe", "probe"], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

            def framed():
                found = subprocess.run(["xdotool", "search", "--classname", "^wm-probe$"],
                                       env=env, capture_output=True, text=True,
                                       timeout=10).stdout.split()
                return found and "=" in subprocess.run(
                    ["xprop", "-id", found[0], "_NET_FRAME_EXTENTS"], env=env,
                    capture_output=True, text=True, timeout=10).stdout

            try:
                return wait_for(framed, 2.0, "the probe framed")
            except AssertionError:
                return False
            finally:
                probe.kill()
                probe.wait()

        wait_for(root_has_check_window, DEADLINE_S, "the window manager started")
        wait_for(probe_framed, DEADLINE_S, "the window manager running")

    @classmethod
    def tearDownClass(cls):
        cls.wm.terminate()
        cls.wm.wait()
        cls.x.stop()

    def test_fullscreen_at_start_and_alt_enter(self):
        run = Run(self.x.display, {"STARFIELD_FULLSCREEN": "1"})
        self.addCleanup(run.close)
        window = run.window()

        def fullscreen_picture():
            shot = run.screenshot(window)
            ready = shot[:2] == (1280, 1024) and bar_shown(shot, *fit_picture(1280, 1024))
            return shot if ready else None

        shot = wait_for(fullscreen_picture, DEADLINE_S, "the picture fitted to the whole screen",
                        interval_s=0.1, seen=lambda: run.screenshot(window)[:2])
        # Letterboxed 4:3 in the 5:4 screen: bars above and below.
        self.assertEqual(pixel(shot, 640, 10), (0, 0, 0))
        run.xdo("windowfocus", "--sync", window)
        run.xdo("key", "alt+Return")
        wait_for(lambda: run.screenshot(window)[:2] == (960, 720), DEADLINE_S,
                 "the window back at 960 x 720", interval_s=0.1,
                 seen=lambda: run.screenshot(window)[:2])
        # A key would end the run within a frame or two: that it goes on a
        # while is the check.
        time.sleep(0.5)
        self.assertIsNone(run.proc.poll(), "Alt+Enter is not a keystroke for the demo")
        run.xdo("key", "shift")
        time.sleep(0.5)
        self.assertIsNone(run.proc.poll(), "a modifier alone is not a keystroke")
        run.xdo("key", "Escape")
        self.assertEqual(run.wait(), 0, run.stderr)

    def test_an_unseen_window_is_sent_nothing_and_drawn_whole_when_seen_again(self):
        env = dict(os.environ, DISPLAY=self.x.display)

        def minimise(run, window):
            run.xdo("windowminimize", "--sync", window)
            return lambda: run.xdo("windowactivate", "--sync", window)

        def cover(run, window):
            # Mapped after it and as large as the screen: above all of it.
            cover = subprocess.Popen(["xmessage", "-geometry", "1280x1024+0+0", "-name",
                                      "cover", "cover"], env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            self.addCleanup(cover.wait)
            self.addCleanup(cover.kill)

            def shown():
                return subprocess.run(["xdotool", "search", "--onlyvisible", "--classname",
                                       "^cover$"], env=env, capture_output=True, text=True,
                                      timeout=10).stdout.split()

            wait_for(shown, DEADLINE_S, "the covering window shown")
            return cover.kill

        for what, hide in [("minimised", minimise), ("covered", cover)]:
            with self.subTest(what):
                run = Run(self.x.display)
                try:
                    window = run.wait_for_picture()
                    pid = run.proc.pid
                    self.assertGreater(sent_over_sleeps(pid), 0,
                                       "a window seen is sent its frames")
                    show_again = hide(run, window)
                    wait_for(lambda: sent_over_sleeps(pid) == 0, DEADLINE_S,
                             f"nothing sent to the X server while {what}")
                    show_again()
                    # The logo's bar has not changed since: only a window
                    # drawn whole shows it.
                    self.wait_for_whole_picture(run, window)
                    run.proc.send_signal(signal.SIGTERM)
                    self.assertEqual(run.wait(), -signal.SIGTERM, run.stderr)
                finally:
                    # Before the next case, whose window is found by name.
                    run.close()

    def wait_for_whole_picture(self, run, window):
        def shown():
            try:
                shot = run.screenshot(window)
            except subprocess.CalledProcessError:
                return False  # not mapped again yet
            picture = fit_picture(*shot[:2])
            return bar_shown(shot, *picture) and len(stars(shot, *picture)) >= MIN_STARS

        wait_for(shown, DEADLINE_S, "the logo and stars in the window seen again")


if __name__ == "__main__":
    STARFIELD, X11_CLOSE_WINDOW = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
