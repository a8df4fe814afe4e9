#!/usr/bin/env python3
"""The build under Ninja, in a copy of the source tree: a header edit
rebuilds the DOS program and the page's module, and the shipped DOS
program's compile commands see no test folder.

Usage: build_dependencies_test.py SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE = None


class NinjaBuild(unittest.TestCase):
    def test_header_edit_rebuilds_dos_and_wasm_and_dos_sees_no_tests(self):
        with tempfile.TemporaryDirectory() as work:
            tree = os.path.join(work, "tree")
            os.makedirs(tree)
            # The source tree without its build folders.
            for name in os.listdir(SOURCE):
                if name.startswith(("build", ".git")) or name.endswith(".deb"):
                    continue
                source = os.path.join(SOURCE, name)
                target = os.path.join(tree, name)
                if os.path.isdir(source):
                    shutil.copytree(source, target, ignore=shutil.ignore_patterns("node_modules"))
                else:
                    shutil.copy(source, target)
            build = os.path.join(work, "build")

            def run(*args):
                subprocess.run(args, check=True, capture_output=True, timeout=600)

            run("cmake", "-G", "Ninja", "-S", tree, "-B", build, "-DSTARFIELD_TESTS=OFF",
                "-DSTARFIELD_BENCHMARKS=OFF")
            products = [os.path.join(build, "STARFLD.COM"), os.path.join(build, "web", "starfield.wasm")]
            run("cmake", "--build", build, "--target", "STARFLD", "starfield_web")
            before = [os.stat(p).st_mtime_ns for p in products]

            header = os.path.join(tree, "src", "demo", "star_field.h")
            later = time.time() + 2
            os.utime(header, (later, later))
            run("cmake", "--build", build, "--target", "STARFLD", "starfield_web")
            after = [os.stat(p).st_mtime_ns for p in products]
            for path, b, a in zip(products, before, after):
                self.assertNotEqual(a, b, f"{os.path.basename(path)} was not rebuilt")

            commands = subprocess.run(["ninja", "-C", build, "-t", "commands", "STARFLD"],
                                      check=True, capture_output=True, text=True).stdout
            self.assertIn("STARFLD.COM", commands)
            self.assertNotIn(os.path.join(tree, "tests"), commands)


if __name__ == "__main__":
    SOURCE = sys.argv[1]
    unittest.main(argv=sys.argv[:1] + sys.argv[2:], verbosity=2)
