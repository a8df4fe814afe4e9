#!/usr/bin/env python3
"""The Windows zip, built by `tools/package windows` as a user would: its
name, its four files, Windows' line ends in the text files, and two 64-bit
GUI programs that need no DLL beyond Windows' own.

Usage: windows_package_test.py
With STARFIELD_WINDOWS_ZIP naming a zip that tools/package built, that one
is looked at.
"""
import os
import re
import subprocess
import tempfile
import unittest
import zipfile

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# The DLLs every Windows has; anything else (libstdc++-6.dll,
# libgcc_s_seh-1.dll, libwinpthread-1.dll) would have to ship beside them.
WINDOWS_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "msvcrt.dll",
                "winmm.dll"}
PROGRAMS = ("starfield.exe", "starfield.scr")


class WindowsZip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="starfield-windows-zip-")
        cls.zip = os.environ.get("STARFIELD_WINDOWS_ZIP")
        if not cls.zip:
            out = os.path.join(cls.work.name, "out")
            r = subprocess.run([os.path.join(TOP, "tools", "package"), "windows", out,
                                os.path.join(cls.work.name, "build")],
                               capture_output=True, text=True, timeout=900)
            if r.returncode != 0:
                raise RuntimeError("tools/package windows failed:\n" + r.stderr)
            cls.zip = r.stdout.strip().splitlines()[-1]
        cls.files = os.path.join(cls.work.name, "files")
        with zipfile.ZipFile(cls.zip) as z:
            cls.names = z.namelist()
            z.extractall(cls.files)

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def test_name_and_files(self):
        self.assertEqual(os.path.basename(self.zip), "starfield-1.0.0-windows-x64.zip")
        self.assertEqual(sorted(self.names),
                         ["README.txt", "copyright.txt", "starfield.exe", "starfield.scr"])

    def test_text_files_have_windows_line_ends(self):
        for name in ("README.txt", "copyright.txt"):
            with self.subTest(file=name), open(os.path.join(self.files, name), "rb") as f:
                text = f.read()
                self.assertTrue(text.endswith(b"\r\n"))
                self.assertEqual(text.count(b"\n"), text.count(b"\r\n"), "a line without \\r")
        with open(os.path.join(self.files, "README.txt"), "rb") as f:
            readme = f.read().decode("ascii")
        for words in ("starfield.exe", "starfield.scr", "choose Install",
                      "C:\\Windows\\System32", "STARFIELD_SPEED", "255"):
            self.assertIn(words, readme)

    def test_programs_are_64_bit_gui_needing_only_windows_dlls(self):
        for name in PROGRAMS:
            with self.subTest(program=name):
                headers = subprocess.run(
                    ["x86_64-w64-mingw32-objdump", "-p", os.path.join(self.files, name)],
                    capture_output=True, text=True, timeout=60, check=True).stdout
                self.assertRegex(headers, r"Magic\s+020b\s+\(PE32\+\)")
                self.assertRegex(headers, r"Subsystem\s+00000002\s+\(Windows GUI\)")
                dlls = {d.lower() for d in re.findall(r"DLL Name: (\S+)", headers)}
                self.assertTrue(dlls, "no imports read")
                self.assertLessEqual(dlls, WINDOWS_DLLS)


if __name__ == "__main__":
    unittest.main(verbosity=2)
