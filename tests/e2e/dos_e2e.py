#!/usr/bin/env python3
"""STARFLD.COM run for real in DOSBox, scripted through its autoexec, with
small DOS helpers that set the scene and write down what the screen and the
keyboard hold afterwards.

Usage: dos_e2e.py BUILD_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

# What the tests share lives in tests/helpers/.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "helpers"))
from raw_frames import RAW_BYTES, WINDOW_BYTES, capture_raw
from waiting import DEADLINE_S, wait_for
from x11_screen import Xvfb, level8, screenshot, xdotool
from x11_screen import pixel as screen_pixel

BUILD = None
PROGRAMS = ["STARFLD.COM", "PUTKEY.COM", "SETMODE.COM", "DUMPSCR.COM", "BRKTSR.COM", "EATMEM.COM",
            "FRMDUMP.COM"]

# The machine DOSBox emulates: an S3 card and its default CPU, or a plain VGA
# and a 386 with its prefetch queue, stricter about both.
LENIENT = {"machine": "svga_s3", "cputype": "auto"}
STRICT = {"machine": "vgaonly", "cputype": "386_prefetch"}

CONF = """[sdl]
output=surface
[dosbox]
machine={machine}
[cpu]
core=normal
cputype={cputype}
cycles=fixed 20000
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "{dir}"
c:
call RUN.BAT
exit
"""

# The exit code, read the only way a DOSBox batch can.
STATUS_LINES = [
    "IF ERRORLEVEL 255 GOTO s255",
    "IF ERRORLEVEL 1 GOTO sother",
    "ECHO 0 >STATUS.TXT",
    "GOTO done",
    ":s255",
    "ECHO 255 >STATUS.TXT",
    "GOTO done",
    ":sother",
    "ECHO other >STATUS.TXT",
    ":done",
]


class Dump:
    """What DUMPSCR wrote."""

    def __init__(self, text):
        lines = text.split("\r\n")
        fields = dict(item.split("=") for item in lines[0].split())
        self.mode = int(fields["mode"], 16)
        self.rows = int(fields["rows"], 16)
        row, column = fields["cursor"].split(",")
        self.cursor = (int(row, 16), int(column, 16))
        self.key_waiting = fields["key"] == "1"
        self.ctrl_break_vector = fields["vec1b"]
        self.attributes = [int(a, 16) for a in lines[1][len("attr="):].split()]
        self.text = lines[2:2 + self.rows]


def dosbox(directory, batch_lines, env=None, wait=True, profile=LENIENT):
    with open(os.path.join(directory, "RUN.BAT"), "w", newline="\r\n") as f:
        f.write("@ECHO OFF\n" + "\n".join(batch_lines) + "\n")
    conf = os.path.join(directory, "dosbox.conf")
    with open(conf, "w") as f:
        f.write(CONF.format(dir=directory, **profile))
    # nosound still opens SDL's audio, whose sound server client leaves a
    # folder in /tmp; the dummy driver opens nothing.
    env = dict(os.environ if env is None else env, SDL_AUDIODRIVER="dummy")
    proc = subprocess.Popen(["dosbox", "-conf", conf], cwd=directory, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if wait:
        proc.wait(timeout=120)
    return proc


class InDosBox(unittest.TestCase):
    PROFILE = LENIENT

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="starfld-")
        self.addCleanup(shutil.rmtree, self.dir)
        for name in PROGRAMS:
            shutil.copy(os.path.join(BUILD, name), self.dir)

    def run_batch(self, *lines):
        env = dict(os.environ, SDL_VIDEODRIVER="dummy")
        dosbox(self.dir, list(lines), env, profile=self.PROFILE)

    def read(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read().decode("cp437")

    def dump(self, name="AFTER.TXT"):
        return Dump(self.read(name))

    def status(self):
        return self.read("STATUS.TXT").strip()

    def assert_credit_screen(self, dump, lines=("Coded by Orvalix",)):
        self.assertEqual(dump.text[:len(lines)], list(lines))
        self.assertEqual([row for row in dump.text[len(lines):] if row], [])
        self.assertEqual(dump.cursor, (len(lines), 0))

    def test_key_waiting_one_frame_credit_line_key_left_status_0(self):
        self.run_batch("SETMODE paint", "PUTKEY", "STARFLD", *STATUS_LINES, "DUMPSCR AFTER.TXT")
        self.assertEqual(self.status(), "0")
        after = self.dump()
        self.assertEqual((after.mode, after.rows), (3, 25))
        self.assert_credit_screen(after)
        # 9Eh under the cursor at the start; the credit line drops the blink.
        self.assertEqual(after.attributes, [0x1E] * 16)
        self.assertTrue(after.key_waiting)

    def test_redirected_output_captures_nothing(self):
        self.run_batch("PUTKEY", "STARFLD >OUT.TXT", *STATUS_LINES, "DUMPSCR AFTER.TXT")
        self.assertEqual(self.status(), "0")
        self.assertEqual(self.read("OUT.TXT"), "")
        self.assert_credit_screen(self.dump())

    def test_start_mode_decides_the_mode_restored(self):
        cases = [("13", 3, 25), ("12", 3, 25), ("50", 3, 50), ("1", 1, 25), ("7", 7, 25)]
        for mode, end_mode, end_rows in cases:
            with self.subTest(start=mode):
                self.run_batch("SETMODE " + mode, "PUTKEY", "STARFLD", *STATUS_LINES,
                               "DUMPSCR AFTER.TXT")
                self.assertEqual(self.status(), "0")
                after = self.dump()
                self.assertEqual((after.mode, after.rows), (end_mode, end_rows))
                self.assert_credit_screen(after)

    def test_ctrl_break_during_the_run(self):
        self.run_batch("DUMPSCR BEFORE.TXT", "BRKTSR", "STARFLD", *STATUS_LINES,
                       "DUMPSCR AFTER.TXT")
        self.assertEqual(self.status(), "255")
        after = self.dump()
        self.assert_credit_screen(after, ("Coded by Orvalix", "^C"))
        self.assertFalse(after.key_waiting)
        self.assertEqual(after.ctrl_break_vector, self.dump("BEFORE.TXT").ctrl_break_vector)

    def test_ctrl_c_as_the_waiting_key_with_break_on_ends_normally(self):
        self.run_batch("BREAK ON", "DUMPSCR BEFORE.TXT", "PUTKEY 2E03", "STARFLD", *STATUS_LINES,
                       "DUMPSCR AFTER.TXT")
        self.assertEqual(self.status(), "0")
        after = self.dump()
        self.assert_credit_screen(after)
        self.assertTrue(after.key_waiting)
        self.assertEqual(after.ctrl_break_vector, self.dump("BEFORE.TXT").ctrl_break_vector)

    def test_too_little_memory_refuses_with_one_line_and_touches_nothing(self):
        self.run_batch("DUMPSCR BEFORE.TXT", "EATMEM", "STARFLD", *STATUS_LINES, "EATMEM",
                       "DUMPSCR AFTER.TXT")
        self.assertEqual(self.status(), "other")
        before, after = self.dump("BEFORE.TXT"), self.dump()
        self.assertEqual(after.text.count("Not enough memory: 64 KiB needed"), 1, after.text)
        self.assertEqual((after.mode, after.rows), (before.mode, before.rows))
        self.assertEqual(after.ctrl_break_vector, before.ctrl_break_vector)

    def test_frames_are_byte_for_byte_the_capture_tools(self):
        """The whole window and the DAC, read back through its ports, in --raw's format,
        after frame N of a run seeded by a fixed clock."""
        cases = [("12:34:56.78", 1), ("00:00:00.00", 2), ("23:59:59.99", 300),
                 ("7:08:09.10", 3000)]
        self.run_batch(*(f"FRMDUMP {clock} {frames} F{i}.RAW"
                         for i, (clock, frames) in enumerate(cases)))
        for i, (clock, frames) in enumerate(cases):
            with self.subTest(clock=clock, frames=frames):
                with open(os.path.join(self.dir, f"F{i}.RAW"), "rb") as f:
                    dos = f.read()
                raw = capture_raw(BUILD, clock, frames)
                self.assertEqual(len(dos), RAW_BYTES)
                self.assertTrue(dos[:WINDOW_BYTES] == raw[:WINDOW_BYTES], "the window differs")
                self.assertTrue(dos[WINDOW_BYTES:] == raw[WINDOW_BYTES:], "the DAC differs")


class WithoutAVga(unittest.TestCase):
    """On a PC whose display adapter has no mode 13h, one line and status 1,
    and nothing touched: the mode, Ctrl-Break's vector, the waiting key."""

    def test_needs_a_vga(self):
        for machine in ("ega", "hercules"):
            with self.subTest(machine=machine):
                run = InDosBox()
                run.PROFILE = {"machine": machine, "cputype": "auto"}
                run.setUp()
                try:
                    run.run_batch("DUMPSCR BEFORE.TXT", "PUTKEY", "STARFLD", *STATUS_LINES,
                                  "DUMPSCR AFTER.TXT")
                    self.assertEqual(run.status(), "other")
                    before, after = run.dump("BEFORE.TXT"), run.dump()
                    self.assertEqual(sum(row.count("Needs a VGA") for row in after.text), 1,
                                     after.text)
                    self.assertEqual(after.mode, before.mode)
                    self.assertEqual(after.ctrl_break_vector, before.ctrl_break_vector)
                    self.assertTrue(after.key_waiting, "the key stays for the next program")
                finally:
                    run.doCleanups()


class InDosBoxStrict(InDosBox):
    """The same checks on a stricter VGA and CPU."""
    PROFILE = STRICT


class InDosBoxWindow(unittest.TestCase):
    """A real DOSBox window under Xvfb, looked at and typed into."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="starfld-")
        self.addCleanup(shutil.rmtree, self.dir)
        shutil.copy(os.path.join(BUILD, "STARFLD.COM"), self.dir)
        x = Xvfb("1024x768")
        self.display = x.display
        self.addCleanup(x.stop)

    def xdo(self, *args):
        return xdotool(self.display, *args)

    def test_screenshot_shows_logo_and_stars_and_a_key_ends_it(self):
        env = dict(os.environ, DISPLAY=self.display)
        env.pop("SDL_VIDEODRIVER", None)
        proc = dosbox(self.dir, ["STARFLD", *STATUS_LINES], env, wait=False)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        window = self.xdo("search", "--sync", "--onlyvisible", "--name", "DOSBox").split()[0]

        def look():
            """The logo's bar, sampled, and the stars around it on the screen."""
            shot = screenshot(self.display, window)
            width, height, _ = shot

            def pixel(x, y):
                return screen_pixel(shot, x, y)

            sx, sy = width / 320, height / 200
            bar = tuple(level8(v) for v in (44, 48, 60))  # image row 30: shade 6
            samples = [pixel(int((81 + c + 0.5) * sx), int((100 + 0.5) * sy))
                       for c in range(10, 131, 4)]
            matching = [s for s in samples if all(abs(a - b) <= 12 for a, b in zip(s, bar))]
            stars = sum(1 for y in range(0, height, 2) for x in range(0, width, 2)
                        if not (81 * sx <= x < 222 * sx and 70 * sy <= y < 108 * sy)
                        and sum(pixel(x, y)) > 60)
            return samples, matching, stars

        # The star pass draws into the visible window, so a screenshot may
        # catch a hole that an erase punched in the logo before the logo is
        # drawn again: most of the bar, not all of it, is checked. The stars
        # stream out of the middle, and take a while to reach around the logo.
        def shown():
            samples, matching, stars = look()
            return len(matching) > len(samples) * 3 // 4 and stars > 20

        wait_for(shown, DEADLINE_S, "most of the logo's bar, and stars around it, in the window",
                 interval_s=0.2, seen=lambda: look()[::2])

        self.xdo("windowfocus", "--sync", window)
        self.xdo("key", "space")
        proc.wait(timeout=30)
        with open(os.path.join(self.dir, "STATUS.TXT")) as f:
            self.assertEqual(f.read().strip(), "0")


if __name__ == "__main__":
    BUILD = sys.argv[1]
    unittest.main(argv=sys.argv[:1] + sys.argv[2:], verbosity=2)
