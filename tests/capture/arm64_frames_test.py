#!/usr/bin/env python3
"""The arm64 build's starfield-capture, run under qemu-user, draws the very
frames the host's does: the raw window and DAC, and the PNG, byte for byte.

Usage: arm64_frames_test.py ARM64_CAPTURE HOST_CAPTURE
The arm64 program runs through binfmt_misc's qemu-aarch64, with its
libraries from the arm64 folder that QEMU_LD_PREFIX names.
"""
import subprocess
import sys
import unittest

ARM64_CAPTURE = HOST_CAPTURE = None
EM_AARCH64 = 183

# Clock and frame count: midnight's first frame, the logo still coming in,
# the stars streaming, and a clock near the day's end, where the seed wraps.
RUNS = [("00:00:00.00", 1), ("12:00:00.00", 3), ("07:30:15.50", 40), ("21:45:30.00", 140),
        ("23:59:59.99", 500)]


def machine(path):
    """The ELF header's machine field of the program at `path`."""
    with open(path, "rb") as f:
        header = f.read(20)
    assert header[:4] == b"\x7fELF", path
    return int.from_bytes(header[18:20], "little")


def capture(program, *args):
    return subprocess.run([program, *args], check=True, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=300).stdout


class Arm64Frames(unittest.TestCase):
    def test_the_programs_are_arm64_and_the_hosts(self):
        self.assertEqual(machine(ARM64_CAPTURE), EM_AARCH64)
        self.assertNotEqual(machine(HOST_CAPTURE), EM_AARCH64)

    def test_raw_frames_are_the_hosts(self):
        for clock, frames in RUNS:
            with self.subTest(clock=clock, frames=frames):
                args = (f"--clock={clock}", f"--frames={frames}", "--raw", "-")
                arm64 = capture(ARM64_CAPTURE, *args)
                self.assertEqual(len(arm64), 65536 + 256 * 3)
                self.assertTrue(arm64 == capture(HOST_CAPTURE, *args), "frames differ")

    def test_pngs_are_the_hosts(self):
        for options in [(), ("--scale", "3"), ("--aspect",)]:
            with self.subTest(options=options):
                args = ("--clock=21:45:30.00", "--frames=140", "--png", "-", *options)
                arm64 = capture(ARM64_CAPTURE, *args)
                self.assertTrue(arm64.startswith(b"\x89PNG"))
                self.assertTrue(arm64 == capture(HOST_CAPTURE, *args), "PNGs differ")


if __name__ == "__main__":
    ARM64_CAPTURE, HOST_CAPTURE = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
