#!/usr/bin/env python3
"""The real starfield in a Wayland session with no X server: sway, headless
and drawing with pixman (no GPU), run by an unprivileged user as sway
refuses root, with grim's screenshots, wtype's keys and swaymsg's commands.

Usage: wayland_e2e.py STARFIELD
"""
import fcntl
import glob
import json
import os
import pty
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

# What the tests share lives in tests/helpers/.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "helpers"))
from desktop_e2e import (CLEAR, CREDIT, MIN_STARS, bar_shown, close_to, fit_picture, stars,
                         text_screen_shown)
from waiting import DEADLINE_S, read_until_quiet, wait_for
from x11_screen import pixel

STARFIELD = None
OUTPUT = (1280, 1024)
# The picture at 4:3 in that output: 1280 x 960, each source column four
# pixels wide.
PICTURE = fit_picture(*OUTPUT)
COLUMN_PX = 4
# How long the share of a core is measured, for the figure printed.
CPU_SAMPLE_S = 3.0
# What is checked is the processor time per frame drawn, which a busy
# machine leaves as it is where it lowers the share of a core: through
# SDL's GL path (Mesa drawing in software) a frame here took 14 to 20 ms,
# ours 1.2 ms, start-up included (2.9 ms under the sanitizers). A bound far
# from both.
MAX_CPU_MS_PER_FRAME = 8.0
UNPRIVILEGED = "nobody"
# wtype's wait between making its keyboard and typing, for the client to
# bind it, and how long a key may take before it counts as lost.
KEYBOARD_BOUND_MS = 300
RETYPE_AFTER_S = 5.0


def unprivileged():
    """Popen's keywords to run as the unprivileged user, when we are root."""
    if os.geteuid() != 0:
        return {}
    return {"user": UNPRIVILEGED, "group": "nogroup", "extra_groups": []}


class Sway:
    """A headless sway of its own, in its own runtime folder, with one
    output of OUTPUT's size, no borders and no Xwayland."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="starfield-wayland-", dir="/tmp")
        os.chmod(self.dir, 0o755)
        self.runtime = os.path.join(self.dir, "runtime")
        os.mkdir(self.runtime, 0o700)
        if os.geteuid() == 0:
            shutil.chown(self.runtime, UNPRIVILEGED)
        config = os.path.join(self.dir, "config")
        with open(config, "w") as f:
            f.write(f"output HEADLESS-1 mode {OUTPUT[0]}x{OUTPUT[1]}\n"
                    "default_border none\nxwayland disable\n")
        os.chmod(config, 0o644)
        self.log = open(os.path.join(self.dir, "sway.log"), "w+")
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.dir,
                    "XDG_RUNTIME_DIR": self.runtime}
        self.proc = subprocess.Popen(
            ["sway", "-c", config], stdout=self.log, stderr=subprocess.STDOUT,
            env=dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                     WLR_RENDERER="pixman"), **unprivileged())
        try:
            self.socket = wait_for(lambda: self.sockets("wayland-[0-9]*"), DEADLINE_S,
                                   "sway's Wayland socket", seen=self.log_tail)[0]
            self.ipc = wait_for(lambda: self.sockets("sway-ipc.*.sock"), DEADLINE_S,
                                "sway's IPC socket", seen=self.log_tail)[0]
            self.env["WAYLAND_DISPLAY"] = self.socket
            wait_for(lambda: self.outputs() == [OUTPUT], DEADLINE_S,
                     f"sway's output at {OUTPUT}", seen=self.outputs)
        except BaseException:
            self.stop()
            raise

    def sockets(self, pattern):
        return [os.path.basename(p) for p in glob.glob(os.path.join(self.runtime, pattern))
                if not p.endswith(".lock")]

    def log_tail(self):
        self.log.seek(0)
        return self.log.read()[-1500:]

    def message(self, kind, *command):
        """swaymsg's answer, as JSON."""
        r = subprocess.run(["swaymsg", "-s", os.path.join(self.runtime, self.ipc), "-r", "-t",
                            kind, *command], capture_output=True, text=True, timeout=10)
        return json.loads(r.stdout) if r.stdout.strip() else None

    def outputs(self):
        answer = self.message("get_outputs") or []
        return [(o["rect"]["width"], o["rect"]["height"]) for o in answer if o.get("active")]

    def windows(self, node=None):
        """Every window of the tree, as sway describes it."""
        node = node if node is not None else self.message("get_tree")
        if node is None:
            return []
        found = [node] if node.get("pid") else []
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            found += self.windows(child)
        return found

    def window(self, pid):
        return next((w for w in self.windows() if w["pid"] == pid), None)

    def screenshot(self):
        """(width, height, rgb bytes) of the whole output."""
        ppm = subprocess.run(["grim", "-t", "ppm", "-"], env=self.env, capture_output=True,
                             timeout=20, check=True).stdout
        parts = ppm.split(maxsplit=4)
        width, height = int(parts[1]), int(parts[2])
        return width, height, parts[4][-width * height * 3:]

    def type_until(self, done, what, *keys):
        """Types `keys` (wtype's arguments) until done() is true.

        The seat has no keyboard of its own: wtype's lives only while it
        types, and a client binds it only once the seat says it has one,
        which a busy client may hear of after the key has gone to nobody.
        So wtype waits a moment before the key, and the key is typed again
        while done() stays false. (A keyboard that stayed, another's keys
        typed meanwhile, would not do: the next client started then, SDL
        2.26 crashed in its keyboard's modifiers handler.)"""
        def typed():
            subprocess.run(["wtype", "-s", str(KEYBOARD_BOUND_MS), *keys], env=self.env,
                           timeout=10, check=True)
            try:
                return wait_for(done, RETYPE_AFTER_S, what)
            except AssertionError:
                return None

        return wait_for(typed, DEADLINE_S, what, interval_s=0)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()
        shutil.rmtree(self.dir, True)


class Run:
    """One starfield process as the unprivileged user, a pseudo-terminal as
    its controlling terminal, or with no terminal at all."""

    def __init__(self, sway, program, extra_env=None, terminal=True):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        env.update(sway.env)
        env.update(extra_env or {})
        self.output = b""
        self.master = self.slave = None
        self.stderr_file = tempfile.TemporaryFile()
        if terminal:
            self.master, self.slave = pty.openpty()
            fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            self.settings_before = termios.tcgetattr(self.slave)
            stdin, owner = self.slave, lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        else:
            stdin, owner = subprocess.DEVNULL, None
        self.proc = subprocess.Popen([program], stdin=stdin, stdout=subprocess.DEVNULL,
                                     stderr=self.stderr_file, env=env, start_new_session=True,
                                     preexec_fn=owner, **unprivileged())

    def stderr(self):
        self.stderr_file.seek(0)
        return self.stderr_file.read().decode()

    def wait(self, timeout=DEADLINE_S):
        status = self.proc.wait(timeout)
        self.drain()
        return status

    def drain(self):
        if self.master is not None:
            self.output += read_until_quiet(self.master)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.stderr_file.close()
        for fd in (self.master, self.slave):
            if fd is not None:
                os.close(fd)


def cpu_seconds(pid):
    """The user and system time a process has taken so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def uneven_columns(shot, left, top, width, height):
    """Where a source column's four pixels in a row differ: the sharp
    scaler enlarges 320 columns to 1280 by whole pixels, where filtering
    from the small picture would blend neighbours."""
    found = []
    for y in range(top, top + height, 2):
        for x in range(left, left + width, COLUMN_PX):
            first = pixel(shot, x, y)
            if any(pixel(shot, x + k, y) != first for k in range(1, COLUMN_PX)):
                found.append((x, y))
    return found


@unittest.skipUnless(all(map(shutil.which, ("sway", "grim", "wtype", "swaymsg"))),
                     "sway, grim or wtype is not installed (tools/setup test installs them)")
class Wayland(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sway = Sway()
        # A copy the unprivileged user can read and run: ours may be under a
        # folder private to us.
        cls.program = os.path.join(cls.sway.dir, "starfield")
        shutil.copy(STARFIELD, cls.program)
        os.chmod(cls.program, 0o755)

    @classmethod
    def tearDownClass(cls):
        cls.sway.stop()

    def start(self, extra_env=None, terminal=True):
        run = Run(self.sway, self.program, extra_env, terminal)
        self.addCleanup(run.close)
        return run

    def wait_for_picture(self, run):
        return self.wait_for_picture_on(self.sway, run)

    @staticmethod
    def wait_for_picture_on(sway, run):
        """A screenshot once starfield's window is on `sway`'s output and it
        shows the logo's bar and stars around it at 4:3."""
        def shown():
            if run.proc.poll() is not None:
                raise AssertionError(f"starfield ended with {run.proc.returncode}: "
                                     f"{run.stderr()!r}")
            if sway.window(run.proc.pid) is None:
                return None
            shot = sway.screenshot()
            ready = bar_shown(shot, *PICTURE) and len(stars(shot, *PICTURE)) >= MIN_STARS
            return shot if ready else None

        return wait_for(shown, DEADLINE_S, "the logo's bar and stars on the output",
                        interval_s=0.1, seen=lambda: [w.get("name") for w in sway.windows()])

    def test_the_picture_at_4_3_sharp_and_cheap(self):
        run = self.start({"STARFIELD_FPS": "1"})
        shot = self.wait_for_picture(run)
        window = self.sway.window(run.proc.pid)
        self.assertEqual(window["name"], "starfield")
        self.assertEqual((window["rect"]["width"], window["rect"]["height"]), OUTPUT)
        left, top, width, height = PICTURE
        self.assertEqual((left, top, width, height), (0, 32, 1280, 960))
        for y in (*range(0, top, 4), *range(top + height, OUTPUT[1], 4)):
            for x in range(0, OUTPUT[0], 16):
                self.assertEqual(pixel(shot, x, y), (0, 0, 0), (x, y))
        for x, y, (r, _, b) in stars(shot, *PICTURE):
            self.assertGreaterEqual(b, r, (x, y))
        self.assertEqual(uneven_columns(shot, *PICTURE)[:10], [])

        before_s, before_cpu = time.monotonic(), cpu_seconds(run.proc.pid)
        time.sleep(CPU_SAMPLE_S)  # a measurement over a while, not a wait for an event
        share = 100 * (cpu_seconds(run.proc.pid) - before_cpu) / (time.monotonic() - before_s)
        print(f"\nstarfield's share of a core at {width} x {height} on Wayland: {share:.1f} %",
              file=sys.stderr)
        used_s = cpu_seconds(run.proc.pid)
        self.sway.type_until(lambda: run.proc.poll() is not None, "the run ended by a key", "a")
        self.assertEqual(run.wait(), 0, run.stderr())
        frames = int(re.fullmatch(r"starfield: (\d+) frames in .*\n", run.stderr()).group(1))
        per_frame_ms = 1000 * used_s / frames
        print(f"{per_frame_ms:.2f} ms of processor time per frame", file=sys.stderr)
        self.assertLess(per_frame_ms, MAX_CPU_MS_PER_FRAME)

    def test_a_key_typed_in_the_window_ends_it_with_the_credit_line(self):
        run = self.start()
        self.wait_for_picture(run)
        self.sway.type_until(lambda: run.proc.poll() is not None, "the run ended by a key", "a")
        self.assertEqual(run.wait(), 0, run.stderr())
        self.assertEqual(run.output, CLEAR + CREDIT)
        self.assertEqual(run.stderr(), "")
        self.assertEqual(termios.tcgetattr(run.slave), run.settings_before)

    def test_a_window_on_a_workspace_not_shown_commits_nothing_then_shows_again(self):
        # WAYLAND_DEBUG has the client log each request it sends.
        run = self.start({"WAYLAND_DEBUG": "client"})
        self.wait_for_picture(run)
        commits = lambda: len(re.findall(r"-> wl_surface@\d+\.commit\(", run.stderr()))
        last = [0, 0.0]

        def quiet_for(seconds):
            now = commits()
            if now != last[0]:
                last[:] = [now, time.monotonic()]
            return time.monotonic() - last[1] >= seconds

        first = commits()
        wait_for(lambda: commits() >= first + 30, DEADLINE_S,
                 "a window on the workspace shown commits its frames", seen=commits)
        self.sway.message("command", f"[pid={run.proc.pid}] move container to workspace 2")
        # Seen drawing 60 frames a second, a second without a commit is one
        # that stopped.
        wait_for(lambda: quiet_for(1.0), DEADLINE_S, "no commits from the hidden window",
                 seen=commits)
        self.sway.message("command", "workspace 2")
        self.wait_for_picture(run)
        self.assertIsNone(run.proc.poll())

    def test_closing_the_window_ends_it_normally(self):
        run = self.start()
        self.wait_for_picture(run)
        self.sway.message("command", f"[pid={run.proc.pid}] kill")
        self.assertEqual(run.wait(), 0, run.stderr())
        self.assertEqual(run.output, CLEAR + CREDIT)
        self.assertEqual(termios.tcgetattr(run.slave), run.settings_before)

    def test_fullscreen_at_start_and_alt_enter(self):
        def fullscreen_mode(run):
            return self.sway.window(run.proc.pid)["fullscreen_mode"]

        for env, first in (({}, 0), ({"STARFIELD_FULLSCREEN": "1"}, 1)):
            with self.subTest(env=env):
                run = self.start(env)
                self.wait_for_picture(run)
                wait_for(lambda: fullscreen_mode(run) == first, DEADLINE_S,
                         f"fullscreen_mode {first} at the start", seen=lambda: fullscreen_mode(run))
                for fullscreen in (1 - first, first):
                    self.sway.type_until(lambda: fullscreen_mode(run) == fullscreen,
                                         f"fullscreen_mode {fullscreen}",
                                         "-M", "alt", "-k", "Return", "-m", "alt")
                    self.wait_for_picture(run)
                self.assertIsNone(run.proc.poll(), "Alt+Enter is not a keystroke for the demo")
                self.sway.type_until(lambda: run.proc.poll() is not None,
                                     "the run ended by Escape", "-k", "Escape")
                self.assertEqual(run.wait(), 0, run.stderr())

    def test_without_a_terminal_the_window_shows_the_text_screen(self):
        run = self.start(terminal=False)
        self.wait_for_picture(run)
        self.sway.type_until(lambda: text_screen_shown(self.sway.screenshot()), "the text screen",
                             "a")
        self.assertIsNone(run.proc.poll(), "the text screen stays until a key or five seconds")
        self.sway.type_until(lambda: run.proc.poll() is not None, "the text screen ended by a key",
                             "a")
        self.assertEqual(run.wait(), 0, run.stderr())

    def test_a_window_that_cannot_open_is_one_line_naming_wayland_and_why(self):
        run = self.start({"WAYLAND_DISPLAY": "wayland-nowhere"})
        self.assertEqual(run.wait(), 1)
        lines = run.stderr().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("WAYLAND_DISPLAY=wayland-nowhere", lines[0])
        self.assertIn("(SDL: wayland not available)", lines[0])
        self.assertEqual(run.output, b"")
        self.assertEqual(termios.tcgetattr(run.slave), run.settings_before)


    def test_the_compositor_going_away_is_one_line_and_status_1(self):
        sway = Sway()
        self.addCleanup(sway.stop)
        run = Run(sway, self.program)
        self.addCleanup(run.close)
        self.wait_for_picture_on(sway, run)
        sway.proc.terminate()
        self.assertEqual(run.wait(), 1)
        self.assertEqual(run.stderr(),
                         "starfield: the connection to the Wayland compositor was lost\n")
        self.assertEqual(termios.tcgetattr(run.slave), run.settings_before)


if __name__ == "__main__":
    STARFIELD = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1] + sys.argv[2:], verbosity=2)
