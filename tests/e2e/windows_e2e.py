#!/usr/bin/env python3
"""starfield.exe and starfield.scr under Wine, in an Xvfb screen with
openbox, in a Wine prefix of the run's own: the window, the screensaver's
three ways of being started, the frames of the emulated PC as built for
Windows. Skipped, with a message, where Wine or openbox is missing.

Usage: windows_e2e.py BUILD_DIR   (starfield.exe and starfield.scr at its
top, the test helpers in BUILD_DIR/windows/)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

# What the tests share lives in tests/helpers/.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "helpers"))
import desktop_e2e
from desktop_e2e import (CREDIT_BAND, MIN_STARS, bar_shown, close_to, cropped, fit_picture,
                         stars, text_screen_shown)
from raw_frames import RAW_BYTES, WINDOW_BYTES, capture_raw
from waiting import DEADLINE_S, wait_for
from x11_screen import pixel, screenshot, xdotool

BUILD = None
MISSING = [tool for tool in ("wine", "wineboot", "wineserver", "openbox", "Xvfb", "xdotool")
           if shutil.which(tool) is None]
# Making a prefix, and a first Windows program's start in it, take long on
# a loaded machine.
PREFIX_DEADLINE_S = 180
# How far the screensaver's mouse may move and still not end it.
MOUSE_SLACK_PIXELS = 4


class Wine:
    """A fresh Wine prefix in a temporary folder, made quiet and safe: no
    debug output, no Mono or Gecko installers, no crash dialog (a crash ends
    the program instead of waiting for a click)."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="starfield-wine.")
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith("STARFIELD_") and k != "DISPLAY"}
        # Wine's own temporary files go with the prefix.
        os.mkdir(os.path.join(self.dir, "tmp"))
        self.env.update(WINEPREFIX=os.path.join(self.dir, "prefix"), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", TMPDIR=os.path.join(self.dir, "tmp"))
        try:
            self.run_quietly(["wineboot", "--init"])
            self.run_quietly(["wine", "reg", "add", r"HKCU\Software\Wine\WineDbg", "/v",
                              "ShowCrashDialog", "/t", "REG_DWORD", "/d", "0", "/f"])
            self.run_quietly(["wineserver", "--wait"])
        except BaseException:
            self.close()
            raise

    def run_quietly(self, command):
        subprocess.run(command, env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True, timeout=PREFIX_DEADLINE_S)

    def start(self, display, program, *arguments, env=None, cwd=None):
        """`program` (a path) under Wine on `display`, its stdout and stderr
        piped."""
        return subprocess.Popen(["wine", program, *arguments],
                                env=dict(self.env, DISPLAY=display, **(env or {})),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, cwd=cwd)

    def close(self):
        for option in ("--kill", "--wait"):
            subprocess.run(["wineserver", option], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)
        shutil.rmtree(self.dir, ignore_errors=True)


def windows_path(path):
    """A path of this machine as a Windows program under Wine names it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def starfield_lines(stderr):
    """The program's own lines of stderr, apart from any of Wine's."""
    return [line for line in stderr.splitlines() if line.startswith("starfield:")]


wine = None


def setUpModule():
    global wine
    if not MISSING:
        wine = Wine()


def tearDownModule():
    if wine is not None:
        wine.close()


@unittest.skipIf(MISSING, f"not installed: {', '.join(MISSING)}")
class UnderWine(unittest.TestCase):
    """An Xvfb screen (1280 x 1024) with openbox, as desktop_e2e's window
    manager tests make it, and the module's Wine prefix."""

    @classmethod
    def setUpClass(cls):
        desktop_e2e.DesktopWithWindowManager.setUpClass.__func__(cls)

    @classmethod
    def tearDownClass(cls):
        desktop_e2e.DesktopWithWindowManager.tearDownClass.__func__(cls)

    def start(self, program, *arguments, env=None, cwd=None):
        proc = wine.start(self.x.display, os.path.join(BUILD, program), *arguments, env=env,
                          cwd=cwd)

        def close():
            if proc.poll() is None:
                proc.kill()
            proc.communicate(timeout=30)

        self.addCleanup(close)
        return proc

    def finish(self, proc, timeout=DEADLINE_S):
        """The process's status and stderr once it ends."""
        _, stderr = proc.communicate(timeout=timeout)
        return proc.returncode, stderr.decode(errors="replace")

    def xdo(self, *args):
        return xdotool(self.x.display, *args)

    def window(self, proc, name="^starfield$"):
        """The visible window of that name once it shows; its stderr if the
        process ends first."""
        def shown():
            if proc.poll() is not None:
                raise AssertionError(f"ended with {proc.returncode} before its window showed: "
                                     f"{proc.stderr.read().decode(errors='replace')!r}")
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                                   env=dict(os.environ, DISPLAY=self.x.display),
                                   capture_output=True, text=True, timeout=10).stdout.split()
            return found[0] if found else None

        return wait_for(shown, PREFIX_DEADLINE_S, f"a window named {name}", interval_s=0.2)

    def wait_for_logo_and_stars(self, window, size=None):
        """A screenshot of `window` once it is `size` (any, if None) and the
        picture fitted to it at 4:3 shows the logo's bar and stars."""
        seen = []

        def shown():
            shot = screenshot(self.x.display, window)
            seen[:] = [shot[:2]]
            if size is not None and shot[:2] != size:
                return None
            picture = fit_picture(*shot[:2])
            seen.append(("bar", bar_shown(shot, *picture), "stars", len(stars(shot, *picture))))
            return shot if bar_shown(shot, *picture) and len(stars(shot, *picture)) >= MIN_STARS \
                else None

        return wait_for(shown, DEADLINE_S, f"the logo and stars at 4:3 in {size or 'the window'}",
                        interval_s=0.1, seen=lambda: seen)

    def assert_black_outside(self, shot, picture):
        x, y, width, height = picture
        shot_width, shot_height = shot[:2]
        for row in range(0, shot_height, 5):
            for column in range(0, shot_width, 5):
                inside = x <= column < x + width and y <= row < y + height
                if not inside:
                    self.assertEqual(pixel(shot, column, row), (0, 0, 0), (column, row))

    def wm_state(self, window):
        return subprocess.run(["xprop", "-id", window, "_NET_WM_STATE"],
                              env=dict(os.environ, DISPLAY=self.x.display), capture_output=True,
                              text=True, timeout=10, check=True).stdout

    def wait_for_text_screen(self, window):
        return wait_for(lambda: text_screen_shown(screenshot(self.x.display, window)),
                        DEADLINE_S, "the text screen")


class Window(UnderWine):
    def test_logo_at_4_3_then_a_key_shows_the_text_screen_and_a_second_ends_it(self):
        proc = self.start("starfield.exe")
        window = self.window(proc)
        shot = self.wait_for_logo_and_stars(window, (960, 720))
        self.assert_black_outside(shot, fit_picture(960, 720))

        self.xdo("windowsize", "--sync", window, "1200", "600")
        shot = self.wait_for_logo_and_stars(window, (1200, 600))
        self.assertEqual(fit_picture(1200, 600), (200, 0, 800, 600))
        self.assert_black_outside(shot, fit_picture(1200, 600))

        self.xdo("windowfocus", "--sync", window)
        self.xdo("key", "a")
        width, height, rgb = self.wait_for_text_screen(window)
        credit = cropped((width, height, rgb), 0, 0, width * CREDIT_BAND[0] // 640,
                         height * 16 // 400)
        self.assertTrue(any(close_to(credit[i:i + 3], (170, 170, 170), 4)
                            for i in range(0, len(credit), 3)), "the credit line in grey")
        self.assertIsNone(proc.poll(), "the text screen stays after the first key")
        self.xdo("windowfocus", "--sync", window)
        pressed = time.monotonic()
        self.xdo("key", "b")
        status, stderr = self.finish(proc)
        self.assertEqual(status, 0, stderr)
        self.assertLess(time.monotonic() - pressed, 4.5, "the key, not the five seconds, ended it")
        self.assertEqual(starfield_lines(stderr), [])

    def test_ctrl_break_gives_the_break_line_and_status_255(self):
        proc = self.start("starfield.exe")
        window = self.window(proc)
        self.wait_for_logo_and_stars(window)
        self.xdo("windowfocus", "--sync", window)
        self.xdo("key", "ctrl+Pause")
        width, height, rgb = self.wait_for_text_screen(window)
        # "^C" on the second row, under the credit line.
        second_row = cropped((width, height, rgb), 0, height * 16 // 400, width * 16 // 640,
                             height * 16 // 400)
        self.assertTrue(any(second_row[i:i + 3] != b"\0\0\0" for i in range(0, len(second_row), 3)),
                        "^C under the credit line")
        self.xdo("windowfocus", "--sync", window)
        self.xdo("key", "Escape")
        self.assertEqual(self.finish(proc)[0], 255)

    def test_the_close_button_ends_it_with_0_and_no_text_screen(self):
        proc = self.start("starfield.exe")
        window = self.window(proc)
        self.wait_for_logo_and_stars(window)
        subprocess.run([os.path.join(BUILD, "x11_close_window"), window],
                       env=dict(os.environ, DISPLAY=self.x.display), check=True, timeout=10)
        closed = time.monotonic()
        status, stderr = self.finish(proc)
        self.assertEqual(status, 0, stderr)
        self.assertLess(time.monotonic() - closed, 4.5, "no text screen after the close button")

    def test_the_text_screen_ends_by_itself_after_five_seconds(self):
        proc = self.start("starfield.exe")
        window = self.window(proc)
        self.wait_for_logo_and_stars(window)
        self.xdo("windowfocus", "--sync", window)
        self.xdo("key", "a")
        pressed = time.monotonic()
        self.wait_for_text_screen(window)
        status, stderr = self.finish(proc)
        self.assertEqual(status, 0, stderr)
        self.assertGreater(time.monotonic() - pressed, 4.5)
        self.assertLess(time.monotonic() - pressed, 8.0)

    def test_a_click_ends_the_animation(self):
        proc = self.start("starfield.exe")
        window = self.window(proc)
        self.wait_for_logo_and_stars(window)
        self.xdo("mousemove", "--window", window, "100", "100")
        self.xdo("click", "1")
        self.wait_for_text_screen(window)
        self.xdo("click", "1")
        self.assertEqual(self.finish(proc)[0], 0)

    def test_fullscreen_setting_and_alt_enter(self):
        proc = self.start("starfield.exe", env={"STARFIELD_FULLSCREEN": "1"})
        window = self.window(proc)
        for size in ((1280, 1024), (960, 720), (1280, 1024)):
            shot = self.wait_for_logo_and_stars(window, size)
            self.assert_black_outside(shot, fit_picture(*size))
            # The window manager done with the change too: Wine follows a
            # move it makes late, and the next change may be undone by one
            # left from this (a race of Wine's, not Windows').
            full = size == (1280, 1024)
            wait_for(lambda: ("_NET_WM_STATE_FULLSCREEN" in self.wm_state(window)) == full,
                     DEADLINE_S, f"the window manager's fullscreen state {full}")
            self.xdo("windowfocus", "--sync", window)
            self.xdo("key", "alt+Return")
        self.assertIsNone(proc.poll(), "Alt+Enter is no key for the demo")
        self.xdo("key", "Escape")
        self.wait_for_text_screen(window)

    def test_version_and_help_answer_on_stdout(self):
        cases = [("--version", "starfield 1.0.0\n"), ("--help", "Usage: starfield")]
        for argument, answer in cases:
            with self.subTest(argument=argument):
                proc = self.start("starfield.exe", argument)
                out, err = proc.communicate(timeout=PREFIX_DEADLINE_S)
                self.assertEqual(proc.returncode, 0, err)
                self.assertTrue(out.decode().replace("\r\n", "\n").startswith(answer), out)

    def test_unusable_settings_one_line_status_2(self):
        cases = [("STARFIELD_SPEED", "fast"), ("STARFIELD_ASPECT", "wide"),
                 ("STARFIELD_FULLSCREEN", "yes")]
        for name, value in cases:
            with self.subTest(setting=name, value=value):
                status, stderr = self.finish(self.start("starfield.exe", env={name: value}),
                                             timeout=PREFIX_DEADLINE_S)
                self.assertEqual(status, 2, stderr)
                lines = starfield_lines(stderr)
                self.assertEqual(len(lines), 1, stderr)
                self.assertIn(f"{name}={value}", lines[0])


class Saver(UnderWine):
    def start_full_screen(self):
        """starfield.scr /s once its picture covers the screen: its window
        and a screenshot of the screen."""
        proc = self.start("starfield.scr", "/s")
        window = self.window(proc)
        geometry = self.xdo("getwindowgeometry", window)
        self.assertIn("Position: 0,0", geometry)
        self.assertIn("Geometry: 1280x1024", geometry)
        # Above other windows: Windows' topmost, as Wine tells the window
        # manager.
        self.assertIn("_NET_WM_STATE_ABOVE", self.wm_state(window))
        shot = self.wait_for_logo_and_stars("root", (1280, 1024))
        self.assert_black_outside(shot, fit_picture(1280, 1024))
        return proc, window, shot

    def test_full_screen_ends_with_0_on_a_key_and_on_the_mouse_moved(self):
        cases = [("a key", [("windowfocus", "--sync", "{window}"), ("key", "x")]),
                 ("the mouse moved", [("mousemove_relative", "--", "40", "30")])]
        for what, steps in cases:
            with self.subTest(ended_by=what):
                proc, window, _ = self.start_full_screen()
                for step in steps:
                    self.xdo(*(word.format(window=window) for word in step))
                status, stderr = self.finish(proc)
                self.assertEqual(status, 0, stderr)

    def test_full_screen_stays_when_the_mouse_barely_moves(self):
        # Wherever the pointer was left, not only where the X server put it.
        self.xdo("mousemove", "200", "150")
        proc, _, shot = self.start_full_screen()
        self.xdo("mousemove_relative", "--", str(MOUSE_SLACK_PIXELS - 1), "0")

        def new_frame(last):
            shot = screenshot(self.x.display, "root")
            return shot if shot[2] != last[2] else None

        # Frames go on being drawn after the move has been read.
        for _ in range(3):
            shot = wait_for(lambda: new_frame(shot), DEADLINE_S, "a new frame")
        self.assertIsNone(proc.poll(), "a few pixels of mouse movement ended the saver")
        self.xdo("mousemove_relative", "--", "40", "0")
        self.assertEqual(self.finish(proc)[0], 0)

    def test_preview_fills_the_given_window_and_ends_with_it(self):
        host = self.start(os.path.join("windows", "windows_preview_host.exe"),
                          windows_path(os.path.join(BUILD, "starfield.scr")), "152", "112")
        out, err = host.communicate(timeout=PREFIX_DEADLINE_S)
        self.assertEqual(host.returncode, 0, err)
        self.assertEqual(out.decode().splitlines(), ["child 152 112", "top-level 0", "status 0"])

    def test_settings_dialog_closed_by_return_with_0(self):
        for arguments in ([], ["/c"], ["-C"]):
            with self.subTest(arguments=arguments):
                proc = self.start("starfield.scr", *arguments)
                dialog = self.window(proc)
                self.xdo("windowfocus", "--sync", dialog)
                self.xdo("key", "Return")
                status, stderr = self.finish(proc)
                self.assertEqual(status, 0, stderr)

    def test_a_handle_that_is_no_window_or_bad_arguments_one_line_status_2(self):
        cases = [
            (["/p", "12345"], "starfield: 12345 is not a window"),
            (["/p:0x3039"], "starfield: 0x3039 is not a window"),
            (["/c:12345"], "starfield: 12345 is not a window"),
            (["/p"], "starfield: /p needs the handle of the window to draw into"),
            (["/p", "preview"], 'starfield: "preview" is not a window handle: give a number'),
            (["/x"], "starfield: \"/x\" is not a screensaver's option: give /s, /p HWND or /c"),
        ]
        for arguments, line in cases:
            with self.subTest(arguments=arguments):
                proc = self.start("starfield.scr", *arguments)
                status, stderr = self.finish(proc, timeout=PREFIX_DEADLINE_S)
                self.assertEqual(status, 2, stderr)
                self.assertEqual(starfield_lines(stderr), [line])


class Frames(UnderWine):
    def test_the_emulated_pc_built_for_windows_draws_the_native_frames(self):
        """The window and the DAC after frame N of a run from a fixed clock,
        in starfield-capture --raw's format, byte for byte the native
        capture's."""
        cases = [("12:34:56.78", 1), ("00:00:00.00", 2), ("23:59:59.99", 300),
                 ("7:08:09.10", 3000)]
        with tempfile.TemporaryDirectory() as folder:
            arguments = []
            for i, (clock, frames) in enumerate(cases):
                arguments += [clock, str(frames), f"frame{i}.raw"]
            dump = self.start(os.path.join("windows", "windows_frame_dump.exe"), *arguments,
                              cwd=folder)
            status, stderr = self.finish(dump, timeout=PREFIX_DEADLINE_S)
            self.assertEqual(status, 0, stderr)
            for i, (clock, frames) in enumerate(cases):
                with self.subTest(clock=clock, frames=frames):
                    with open(os.path.join(folder, f"frame{i}.raw"), "rb") as f:
                        windows = f.read()
                    native = capture_raw(BUILD, clock, frames)
                    self.assertEqual(len(windows), RAW_BYTES)
                    self.assertTrue(windows[:WINDOW_BYTES] == native[:WINDOW_BYTES],
                                    "the window differs")
                    self.assertTrue(windows[WINDOW_BYTES:] == native[WINDOW_BYTES:],
                                    "the DAC differs")


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
