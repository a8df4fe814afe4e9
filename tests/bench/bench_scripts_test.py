#!/usr/bin/env python3
"""The benchmark scripts, made to fail by stand-ins for the tools they run:
a failure is a non-zero status and one line saying what failed, never a
figure, and nothing is left in the temporary folder.

Usage: bench_scripts_test.py BUILD_DIR
"""
import os
import subprocess
import sys
import tempfile
import unittest

BENCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench")
BUILD = None


class FailingTools(unittest.TestCase):
    def run_with_stand_in(self, script, tool, stand_in):
        """Runs bench/SCRIPT with TOOL replaced by a shell script STAND_IN."""
        with tempfile.TemporaryDirectory() as bin_dir, tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(bin_dir, tool)
            with open(path, "w") as f:
                f.write("#!/bin/sh\n" + stand_in + "\n")
            os.chmod(path, 0o755)
            env = dict(os.environ, PATH=bin_dir + ":" + os.environ["PATH"], TMPDIR=tmp)
            r = subprocess.run([os.path.join(BENCH, script), BUILD], env=env,
                               capture_output=True, text=True, timeout=120)
            return r, os.listdir(tmp)

    def test_a_failed_run_is_never_a_figure(self):
        cases = [  # script, tool, stand-in, what the one line says
            ("instructions_per_frame.sh", "valgrind", "echo 'valgrind: broken' >&2; exit 1",
             "valgrind failed"),
            ("desktop.sh", "Xvfb", "exit 1", "Xvfb did not start"),
            ("power.sh", "Xvfb", "exit 1", "Xvfb did not start"),
            ("wayland.sh", "sway", "exit 1", "sway did not start"),
            ("windows.sh", "wineboot", "exit 1", "wineboot could not make a prefix"),
            ("windows.sh", "Xvfb", "exit 1", "Xvfb did not start"),
            ("dos_fps.sh", "dosbox", "exit 0", "no frame rate in FPS.TXT"),
            ("dos_fps.sh", "dosbox", "exit 1", "DOSBox failed"),
        ]
        for script, tool, stand_in, message in cases:
            with self.subTest(script=script, tool=tool, stand_in=stand_in):
                r, left = self.run_with_stand_in(script, tool, stand_in)
                self.assertNotEqual(r.returncode, 0, r.stdout)
                self.assertEqual(r.stderr.count("\n"), 1, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertNotRegex(r.stdout, r"\| fixed \d+ \| \S|per frame:|of one core")
                self.assertEqual(left, [])


if __name__ == "__main__":
    BUILD = sys.argv[1]
    unittest.main(argv=sys.argv[:1] + sys.argv[2:], verbosity=2)
