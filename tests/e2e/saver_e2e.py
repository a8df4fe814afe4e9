#!/usr/bin/env python3
"""starfield as a screensaver's hack under Xvfb: drawing into a plain window
made by a helper of the test's own, as XScreenSaver makes one, with a
pseudo-terminal as its controlling terminal that it must leave alone.

Usage: saver_e2e.py STARFIELD X11_PLAIN_WINDOW
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest
from xml.etree import ElementTree

# What the tests share lives in tests/helpers/.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "helpers"))
import desktop_e2e
from desktop_e2e import bar_shown, close_to, fit_picture, sent_over_sleeps, stars, MIN_STARS
from waiting import DEADLINE_S, wait_for
from x11_screen import Xvfb, pixel, screenshot, xdotool

STARFIELD = X11_PLAIN_WINDOW = None


class PlainWindow:
    """A mapped window of its own client; closing the helper's stdin
    destroys it."""

    def __init__(self, display, width, height):
        self.proc = subprocess.Popen([X11_PLAIN_WINDOW, str(width), str(height)],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     env=dict(os.environ, DISPLAY=display))
        self.id = self.proc.stdout.readline().decode().strip()
        if not self.id:
            raise RuntimeError("the window helper gave no window")

    def destroy(self):
        if self.proc.stdin:
            self.proc.stdin.close()
            self.proc.stdin = None
        self.proc.wait(10)
        self.proc.stdout.close()


class Hack(desktop_e2e.Run):
    """One starfield run as a hack, a pseudo-terminal as its controlling
    terminal."""

    def __init__(self, display, arguments, extra_env, prefix=()):
        super().__init__(display, extra_env, arguments, prefix)

    def terminal_output(self):
        """What was written to the terminal so far."""
        self.drain()
        return self.output


def picture_shown(shot):
    """The logo's bar and stars around it in a screenshot, the picture fitted
    at 4:3 into it."""
    picture = fit_picture(*shot[:2])
    return bar_shown(shot, *picture) and len(stars(shot, *picture)) >= MIN_STARS


def top_level_windows(display):
    """The ids of the root window's children, as xwininfo writes them."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], env=dict(os.environ, DISPLAY=display),
                          capture_output=True, text=True, timeout=10, check=True).stdout
    return [line.split()[0] for line in tree.splitlines() if line.startswith("     0x")]


class Saver(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = Xvfb()

    @classmethod
    def tearDownClass(cls):
        cls.x.stop()

    def window(self, width=800, height=450):
        window = PlainWindow(self.x.display, width, height)
        self.addCleanup(window.destroy)
        return window

    def start(self, arguments=(), extra_env=None):
        hack = Hack(self.x.display, arguments, extra_env or {})
        self.addCleanup(hack.close)
        return hack

    def wait_for_picture(self, window_id):
        def shown():
            shot = screenshot(self.x.display, window_id)
            return shot if picture_shown(shot) else None

        return wait_for(shown, DEADLINE_S, f"the logo and stars in window {window_id}")

    def test_draws_in_the_window_it_is_given_at_4_3(self):
        # XScreenSaver 6 sets the variable and passes --root; other savers
        # name the window on the command line.
        cases = [
            ("XSCREENSAVER_WINDOW with --root", lambda w: (["--root"], {"XSCREENSAVER_WINDOW": w})),
            ("--window-id", lambda w: (["--window-id", w], {})),
            ("--window-id=", lambda w: ([f"--window-id={w}"], {})),
            ("-window-id", lambda w: (["-window-id", w, "ignored"], {})),
        ]
        for what, naming in cases:
            with self.subTest(what):
                window = self.window(800, 450)
                arguments, env = naming(window.id)
                hack = self.start(arguments, env)
                shot = self.wait_for_picture(window.id)
                self.assertEqual(shot[:2], (800, 450))
                left, top, width, height = fit_picture(800, 450)
                self.assertEqual((left, width), (100, 600))
                for x in (0, left - 1, left + width, 799):
                    for y in range(0, 450, 15):
                        self.assertTrue(close_to(pixel(shot, x, y), (0, 0, 0), 0), (x, y))
                self.assertEqual(top_level_windows(self.x.display), [window.id],
                                 "no window of its own")
                hack.proc.send_signal(signal.SIGTERM)
                self.assertEqual(hack.wait(), -signal.SIGTERM, hack.stderr)
                window.destroy()

    def test_root_alone_draws_on_the_root_window(self):
        hack = self.start(["--root"])
        shot = self.wait_for_picture("root")
        self.assertEqual(shot[:2], (1280, 1024))
        hack.proc.send_signal(signal.SIGTERM)
        self.assertEqual(hack.wait(), -signal.SIGTERM, hack.stderr)

    def test_an_unseen_window_is_sent_nothing_and_drawn_whole_when_seen_again(self):
        def unmap(window):
            xdotool(self.x.display, "windowunmap", "--sync", window.id)
            return lambda: xdotool(self.x.display, "windowmap", "--sync", window.id)

        def cover(window):
            # Mapped after it, at the same place and size: above all of it.
            return self.window().destroy

        for what, hide in [("unmapped", unmap), ("covered", cover)]:
            with self.subTest(what):
                window = self.window()
                hack = self.start(["--window-id", window.id])
                self.wait_for_picture(window.id)
                pid = hack.proc.pid
                self.assertGreater(sent_over_sleeps(pid), 0, "a window seen is sent its frames")
                show_again = hide(window)
                wait_for(lambda: sent_over_sleeps(pid) == 0, DEADLINE_S,
                         f"nothing sent to the X server while {what}")
                show_again()
                # The logo's bar has not changed since: only a window drawn
                # whole shows it.
                self.wait_for_picture(window.id)
                hack.proc.send_signal(signal.SIGTERM)
                self.assertEqual(hack.wait(), -signal.SIGTERM, hack.stderr)

    def test_keys_and_clicks_do_not_end_it(self):
        window = self.window()
        hack = self.start(extra_env={"XSCREENSAVER_WINDOW": window.id})
        self.wait_for_picture(window.id)
        xdotool(self.x.display, "mousemove", "--window", window.id, "400", "200", "click", "1",
                "key", "--window", window.id, "q", "Return", "Escape", "space")
        after_keys = screenshot(self.x.display, window.id)
        # Frames go on being drawn after the keys.
        wait_for(lambda: screenshot(self.x.display, window.id) != after_keys, DEADLINE_S,
                 "a new frame after the keys")
        self.assertIsNone(hack.proc.poll(), "ended by a key")

    def test_sigterm_kills_it_leaving_the_terminal_alone(self):
        """As XScreenSaver ends its hacks: the hack dies of the signal, which
        the saver takes as a normal end (an exit status would be logged as
        abnormal)."""
        window = self.window()
        hack = self.start(extra_env={"XSCREENSAVER_WINDOW": window.id})
        self.wait_for_picture(window.id)
        hack.proc.send_signal(signal.SIGTERM)
        sent = time.monotonic()
        self.assertEqual(hack.wait(), -signal.SIGTERM, hack.stderr)
        # At the end of the frame; the frame itself is the unit tests' to
        # check, a loaded machine only slows the way out here.
        self.assertLess(time.monotonic() - sent, 2)
        self.assertEqual(hack.stderr, "")
        self.assertEqual(hack.stdout_text, b"")
        self.assertEqual(hack.terminal_output(), b"")
        self.assertEqual(termios.tcgetattr(hack.slave), hack.settings_before)

    def test_the_window_going_away_ends_it_with_one_line(self):
        cases = [
            ("destroyed by its owner", lambda window: window.destroy()),
            ("destroyed by another client",
             lambda window: xdotool(self.x.display, "windowclose", window.id)),
        ]
        for what, destroy in cases:
            with self.subTest(what):
                window = self.window()
                hack = self.start(extra_env={"XSCREENSAVER_WINDOW": window.id})
                self.wait_for_picture(window.id)
                destroy(window)
                self.assertEqual(hack.wait(), 1, hack.stderr)
                self.assertEqual(hack.stderr, "starfield: the screensaver's window went away\n")
                self.assertEqual(hack.terminal_output(), b"")
                self.assertEqual(termios.tcgetattr(hack.slave), hack.settings_before)

    def test_a_window_that_is_not_there_is_one_line(self):
        """The id as it was given, in the line; a usage error is status 2."""
        cases = [(["--window-id", "0x7fffff0"], 1, "0x7fffff0"),
                 (["--window-id=0x7fffff0"], 1, "0x7fffff0"),
                 (["--window-id", "0134217712"], 1, "0134217712"),
                 (["--window-id", "nowhere"], 2, "--window-id=nowhere"),
                 (["--window-id"], 2, "--window-id needs"),
                 (["--window-id="], 2, "--window-id needs")]
        for arguments, expected, named in cases:
            with self.subTest(arguments):
                hack = self.start(arguments)
                self.assertEqual(hack.wait(), expected, hack.stderr)
                self.assertEqual(len(hack.stderr.splitlines()), 1, hack.stderr)
                self.assertIn(named, hack.stderr)
                self.assertEqual(hack.terminal_output(), b"")
                self.assertEqual(top_level_windows(self.x.display), [], "no window of its own")


class SaverWithoutSharedMemory(unittest.TestCase):
    """An X server that offers no MIT-SHM (as over the network): the
    changed rectangles go through the connection, the same picture."""

    def draws_and_goes_on_drawing(self, x, prefix=()):
        hack = Hack(x.display, ["--root"], {}, prefix)
        self.addCleanup(hack.close)

        def shown():
            shot = screenshot(x.display, "root")
            return shot if picture_shown(shot) else None

        first = wait_for(shown, DEADLINE_S, "the logo and stars on the root window")
        # The stars move on, the logo stays whole.
        wait_for(lambda: (shot := shown()) and shot != first, DEADLINE_S,
                 "a later frame with the logo and stars")
        hack.proc.send_signal(signal.SIGTERM)
        self.assertEqual(hack.wait(), -signal.SIGTERM, hack.stderr)
        self.assertEqual(hack.stderr, "")

    def test_draws_and_goes_on_drawing(self):
        x = Xvfb("800x600", without=["MIT-SHM"])
        self.addCleanup(x.stop)
        self.draws_and_goes_on_drawing(x)

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("unshare"),
                         "a namespace of its own needs root and unshare")
    def test_a_server_that_cannot_reach_our_memory_is_sent_the_pixels(self):
        """The server offers MIT-SHM, but our segment is in an IPC
        namespace of our own, which it cannot attach: its refusal is no
        error of ours."""
        x = Xvfb("800x600")
        self.addCleanup(x.stop)
        self.draws_and_goes_on_drawing(x, prefix=("unshare", "--ipc"))


class SaverSettings(unittest.TestCase):
    def test_the_description_ends_with_who_wrote_it_and_when(self):
        """As XScreenSaver's own hacks' descriptions end, which its settings
        dialog shows: the authors and the year, as the copyright file has
        them."""
        packaging = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging")
        with open(os.path.join(packaging, "copyright")) as copyright_file:
            year, authors = re.search(r"^Files: \*\nCopyright: (\d{4}) (.+)$",
                                      copyright_file.read(), re.MULTILINE).groups()
        saver = ElementTree.parse(os.path.join(packaging, "starfield.xml")).getroot()
        description = saver.find("_description").text.strip().splitlines()
        self.assertEqual(description[-1], f"Written by {authors}; {year}.")
        self.assertEqual(description[-2], "", "a paragraph of its own")


@unittest.skipUnless(shutil.which("xscreensaver"), "XScreenSaver is not installed")
class WithXScreenSaver(unittest.TestCase):
    """Debian's XScreenSaver, set to run starfield, blanks the screen with it."""

    def setUp(self):
        # Any local user may connect (-ac): XScreenSaver runs hacks as the
        # user who runs it, and runs none as root.
        self.x = Xvfb("1024x600", open_to_all=True)
        self.addCleanup(self.x.stop)
        # A home and a copy of the program that an unprivileged user reaches:
        # in /tmp itself, since TMPDIR may be a folder private to this user.
        self.dir = tempfile.mkdtemp(prefix="starfield-saver-", dir="/tmp")
        self.addCleanup(shutil.rmtree, self.dir, True)
        os.chmod(self.dir, 0o755)
        self.program = os.path.join(self.dir, "starfield")
        shutil.copy(STARFIELD, self.program)
        os.chmod(self.program, 0o755)
        self.home = os.path.join(self.dir, "home")
        os.mkdir(self.home)
        with open(os.path.join(self.home, ".xscreensaver"), "w") as settings:
            settings.write("mode: one\nselected: 0\nsplash: False\nlock: False\n"
                           "timeout: 0:30:00\nfade: False\nunfade: False\n"
                           f"programs: \\\n  {self.program} --root \\n\\\n\n")
        # XScreenSaver launches no hack as root.
        self.as_user = ["runuser", "-u", "nobody", "--"] if os.geteuid() == 0 else []
        if self.as_user:
            shutil.chown(self.home, "nobody")
            shutil.chown(os.path.join(self.home, ".xscreensaver"), "nobody")
        self.log = open(os.path.join(self.dir, "xscreensaver.log"), "w+")
        self.addCleanup(self.log.close)
        self.daemon = subprocess.Popen(
            self.as_user + ["env", f"HOME={self.home}", f"DISPLAY={self.x.display}",
                            "xscreensaver", "--no-splash", "--verbose"],
            stdout=self.log, stderr=subprocess.STDOUT)
        self.addCleanup(self.stop_daemon)

    def stop_daemon(self):
        self.command("-exit", check=False)
        try:
            self.daemon.wait(10)
        except subprocess.TimeoutExpired:
            self.daemon.kill()
            self.daemon.wait()

    def command(self, *args, check=True):
        return subprocess.run(
            self.as_user + ["env", f"HOME={self.home}", f"DISPLAY={self.x.display}",
                            "xscreensaver-command", *args],
            capture_output=True, text=True, timeout=10, check=check)

    def hack_running(self):
        return subprocess.run(["pgrep", "-f", self.program], capture_output=True).returncode == 0

    def test_blanks_the_screen_with_the_star_field_at_4_3(self):
        wait_for(lambda: self.command("-time", check=False).returncode == 0, DEADLINE_S,
                 "XScreenSaver answering")
        self.command("-activate")

        def shown():
            shot = screenshot(self.x.display, "root")
            return shot if picture_shown(shot) else None

        def log():
            self.log.seek(0)
            return self.log.read()[-2000:]

        shot = wait_for(shown, DEADLINE_S, "the star field on the screen", seen=log)
        self.assertEqual(shot[:2], (1024, 600))
        left, top, width, height = fit_picture(1024, 600)
        for x in (0, left - 1, left + width, 1023):
            for y in range(0, 600, 20):
                self.assertTrue(close_to(pixel(shot, x, y), (0, 0, 0), 0), (x, y))
        # The hack started again (the first in the list): the saver stops
        # this run with SIGTERM and logs how it ended. A death by that
        # signal is the normal end; an exit status there is "abnormal".
        self.command("-select", "1")
        ended = wait_for(lambda: [line for line in log().splitlines()
                                  if f"({self.program}) " in line and "child pid" in line],
                         DEADLINE_S, "the first run's end logged", seen=log)
        self.assertNotIn("abnormally", ended[0])
        # Back to the desktop: XScreenSaver stops the hack.
        self.command("-deactivate")
        wait_for(lambda: not self.hack_running(), DEADLINE_S, "the hack stopped", seen=log)


if __name__ == "__main__":
    STARFIELD, X11_PLAIN_WINDOW = sys.argv[1], sys.argv[2]
    desktop_e2e.STARFIELD = STARFIELD
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
