#!/usr/bin/env python3
"""tools/setup with stand-ins for apt-get and dpkg-query: the line that
announces the install gives apt's sizes as a person reads them.

Usage: setup_test.py
"""
import os
import subprocess
import tempfile
import unittest

SETUP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "setup")


def run_setup(apt_summary):
    """Runs `tools/setup run` where every package is missing and apt-get
    answers the dry run with APT_SUMMARY; returns its stderr."""
    with tempfile.TemporaryDirectory() as bin_dir:
        stand_ins = {
            "dpkg-query": "exit 1",
            "sudo": 'exec "$@"',
            # The dry run prints the summary and aborts, as apt does.
            "apt-get": 'case "$*" in *--assume-no*) cat "$SUMMARY"; exit 1;; esac',
        }
        for tool, body in stand_ins.items():
            path = os.path.join(bin_dir, tool)
            with open(path, "w") as f:
                f.write("#!/bin/sh\n" + body + "\n")
            os.chmod(path, 0o755)
        summary = os.path.join(bin_dir, "summary")
        with open(summary, "w") as f:
            f.write(apt_summary)
        env = dict(os.environ, PATH=bin_dir + ":" + os.environ["PATH"], SUMMARY=summary)
        r = subprocess.run([SETUP, "run"], env=env, capture_output=True, text=True, timeout=60)
        if r.returncode != 0:
            raise AssertionError(f"setup failed ({r.returncode}): {r.stderr}")
        return r.stderr


class Sizes(unittest.TestCase):
    def test_the_install_line_says_apts_sizes_with_their_units(self):
        cases = [  # apt's summary, what the install line says of it
            ("Need to get 9,410 kB/32.9 MB of archives.\n"
             "After this operation, 33.2 MB of additional disk space will be used.\n",
             ", 9.4 MB to download (of 32.9 MB) and 33.2 MB more on disk: "),
            ("Need to get 174 MB of archives.\n"
             "After this operation, 1,681 MB of additional disk space will be used.\n",
             ", 174 MB to download and 1.7 GB more on disk: "),
            ("Need to get 0 B/512 kB of archives.\n"
             "After this operation, 12 kB of additional disk space will be used.\n",
             ", 0 B to download (of 512 kB) and 12 kB more on disk: "),
            ("Need to get 2,048 B of archives.\n", ", 2.0 kB to download: "),
            ("", " packages: "),
        ]
        for summary, said in cases:
            with self.subTest(summary=summary):
                installing = [line for line in run_setup(summary).splitlines()
                              if line.startswith("setup: installing")]
                self.assertEqual(len(installing), 1, installing)
                self.assertIn(said, installing[0])


if __name__ == "__main__":
    unittest.main(verbosity=2)
