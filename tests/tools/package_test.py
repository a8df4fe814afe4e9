#!/usr/bin/env python3
"""The Debian package, built by tools/package as a user would, then looked at
with the ecosystem's own checkers and unpacked and run.

Usage: package_test.py
With STARFIELD_DEB naming a .deb that tools/package built (tools/test builds
it beforehand, where its progress can be seen), that one is looked at.
STARFIELD_PACKAGE_ARCH=arm64 makes it the arm64 package (tools/package
arm64), whose programs run under qemu-user through binfmt_misc, with the
libraries of the arm64 folder that QEMU_LD_PREFIX names; that package is
also installed by apt into a clean copy of that folder's base
(tools/arm64-root).
"""
import os
import shutil
import subprocess
import tempfile
import unittest

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
ARCH = os.environ.get("STARFIELD_PACKAGE_ARCH", "amd64")

# The demo's 16 colours as 6-bit DAC levels (entries 0..15; 16..46 are black).
PALETTE = [(60, 60, 60), (56, 56, 60), (52, 56, 60), (52, 52, 60), (48, 52, 60), (48, 48, 60),
           (44, 48, 60), (40, 44, 56), (36, 40, 52), (32, 36, 48), (28, 32, 44), (24, 28, 40),
           (20, 24, 36), (16, 20, 32), (12, 16, 28), (63, 63, 63)]
DEMO_COLOURS = {(0, 0, 0)} | {tuple((v << 2) | (v >> 4) for v in c) for c in PALETTE[1:]}
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=600, **kwargs)


_built = {}


def package_deb():
    """STARFIELD_DEB, or the package that tools/package builds for ARCH, once
    for all the classes, in a folder that goes when the tests end."""
    if os.environ.get("STARFIELD_DEB"):
        return os.environ["STARFIELD_DEB"]
    if "deb" not in _built:
        _built["work"] = work = tempfile.TemporaryDirectory(prefix="starfield-package-build-")
        r = run(os.path.join(TOP, "tools", "package"), *(["arm64"] if ARCH == "arm64" else []),
                os.path.join(work.name, "out"), os.path.join(work.name, "build"))
        if r.returncode != 0:
            raise RuntimeError("tools/package failed:\n" + r.stderr)
        _built["deb"] = r.stdout.strip().splitlines()[-1]
    return _built["deb"]


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="starfield-package-")
        cls.deb = package_deb()
        cls.root = os.path.join(cls.work.name, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def test_name_fields_and_contents(self):
        self.assertEqual(os.path.basename(self.deb), f"starfield_1.0.0_{ARCH}.deb")
        fields = run("dpkg-deb", "-f", self.deb).stdout
        for line in ["Package: starfield", "Version: 1.0.0", f"Architecture: {ARCH}",
                     "Section: games"]:
            self.assertIn(line, fields.splitlines())
        depends = [line for line in fields.splitlines() if line.startswith("Depends:")][0]
        for library in ["libsdl2-2.0-0", "libpng16-16", "libcgif0", "libc6"]:
            self.assertIn(library, depends, "worked out from the binaries")
        # A link's line ends in " -> TARGET": its own name comes before.
        files = {line.split(" -> ")[0].split()[-1].lstrip(".")
                 for line in run("dpkg-deb", "-c", self.deb).stdout.splitlines()
                 if not line.endswith("/")}
        expected = {
            "/usr/games/starfield", "/usr/bin/starfield-capture",
            "/usr/share/starfield/STARFLD.COM", "/usr/share/starfield/starfield.img",
            "/usr/share/starfield/starfield-usb.img",
            "/usr/share/starfield/web/index.html",
            "/usr/share/starfield/web/starfield.js", "/usr/share/starfield/web/starfield.wasm",
            "/usr/share/starfield/web/pc.js", "/usr/share/starfield/web/manifest.webmanifest",
            "/usr/share/starfield/web/offline_worker.js", "/usr/share/starfield/web/starfield-disk.js",
            "/usr/share/starfield/web/icons/192.png", "/usr/share/starfield/web/icons/512.png",
            "/usr/share/applications/starfield.desktop",
            "/usr/share/metainfo/invalid.starfield.Starfield.metainfo.xml",
            "/usr/share/man/man6/starfield.6.gz", "/usr/share/man/man1/starfield-capture.1.gz",
            "/usr/share/doc/starfield/copyright", "/usr/share/doc/starfield/changelog.gz",
            "/usr/libexec/xscreensaver/starfield", "/usr/share/xscreensaver/config/starfield.xml",
        } | {f"/usr/share/icons/hicolor/{s}x{s}/apps/starfield.png" for s in ICON_SIZES}
        self.assertEqual(files, expected)

    def test_checkers_find_nothing_wrong(self):
        # lintian keeps its index files in TMPDIR and may leave them there.
        lintian = run("lintian", "--tag-display-limit", "0", self.deb,
                      env=dict(os.environ, TMPDIR=self.work.name))
        tags = [line for line in lintian.stdout.splitlines() if line[:2] in ("E:", "W:")]
        # The design puts the capture tool in /usr/bin beside a game: the one
        # warning, expected.
        self.assertEqual(tags, ["W: starfield: package-section-games-but-has-usr-bin"],
                         lintian.stdout)
        share = os.path.join(self.root, "usr", "share")
        r = run("desktop-file-validate", os.path.join(share, "applications", "starfield.desktop"))
        self.assertEqual((r.returncode, r.stdout + r.stderr), (0, ""))
        r = run("appstreamcli", "validate", "--no-net",
                os.path.join(share, "metainfo", "invalid.starfield.Starfield.metainfo.xml"))
        self.assertEqual(r.returncode, 0, r.stdout)
        for page in ["man6/starfield.6.gz", "man1/starfield-capture.1.gz"]:
            r = run("man", "--warnings", "-l", os.path.join(share, "man", page),
                    env=dict(os.environ, MANWIDTH="80"))
            self.assertEqual((r.returncode, r.stderr), (0, ""), page)
            self.assertIn("EXIT STATUS", r.stdout)

    def test_the_unpacked_capture_tool_runs(self):
        capture = os.path.join(self.root, "usr", "bin", "starfield-capture")
        self.assertEqual(run(capture, "--version").stdout, "starfield-capture 1.0.0\n")
        r = run(capture, "--clock", "12:00:00.00", "--frames", "3", "--text", "-")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.splitlines()[0], "Coded by Orvalix")

    def test_the_unpacked_program_answers_help_and_version(self):
        """As a packaged program does, with no display and no terminal."""
        program = os.path.join(self.root, "usr", "games", "starfield")
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        r = run(program, "--version", env=env, stdin=subprocess.DEVNULL, start_new_session=True)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "starfield 1.0.0\n", ""))
        r = run(program, "--help", env=env, stdin=subprocess.DEVNULL, start_new_session=True)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertTrue(r.stdout.startswith("Usage: starfield"), r.stdout)

    def test_icons_are_drawn_in_the_demos_colours(self):
        for size in (16, 256):
            with self.subTest(size=size):
                icon = os.path.join(self.root, "usr", "share", "icons", "hicolor",
                                    f"{size}x{size}", "apps", "starfield.png")
                r = subprocess.run(["identify", "-format", "%w %h", icon], capture_output=True,
                                   text=True, check=True)
                self.assertEqual(r.stdout, f"{size} {size}")
                rgb = subprocess.run(["convert", icon, "-depth", "8", "rgb:-"],
                                     capture_output=True, check=True).stdout
                pixels = [tuple(rgb[i:i + 3]) for i in range(0, len(rgb), 3)]
                self.assertEqual(len(pixels), size * size)
                self.assertLessEqual(set(pixels), DEMO_COLOURS)
                lit = sum(1 for p in pixels if p != (0, 0, 0))
                self.assertGreater(lit, size * size // 10, "not blank")
                self.assertGreater(len(set(pixels)), 5, "the logo's shades")


@unittest.skipUnless(ARCH == "arm64", "the clean folder is arm64's")
class InstalledInACleanArm64Folder(unittest.TestCase):
    """The package as a Raspberry Pi's owner installs it: apt on an arm64
    Debian 12 with none of the build's packages, fetching what it needs."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="starfield-arm64-install-")
        cls.folder = os.path.join(cls.work.name, "root")
        arm64_root = os.path.join(TOP, "tools", "arm64-root")
        subprocess.run([arm64_root, "base", os.environ["QEMU_LD_PREFIX"], cls.folder], check=True,
                       timeout=600)
        deb = package_deb()
        shutil.copy(deb, os.path.join(cls.folder, "tmp"))
        cls.run_inside(["apt-get", "update"])
        # man-db for man itself, which a desktop has and the folder does not.
        cls.run_inside(["apt-get", "install", "-y", "--no-install-recommends",
                        "/tmp/" + os.path.basename(deb), "man-db"])

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    @classmethod
    def run_inside(cls, command, check=True):
        r = run(os.path.join(TOP, "tools", "arm64-root"), "run", cls.folder, "--", *command)
        if check and r.returncode != 0:
            raise AssertionError(f"{command} in the folder failed:\n{r.stdout}{r.stderr}")
        return r

    def test_the_installed_programs_run(self):
        r = self.run_inside(["/usr/games/starfield", "--version"])
        self.assertEqual(r.stdout, "starfield 1.0.0\n")
        self.run_inside(["starfield-capture", "--clock=12:00:00.00", "--frames=3",
                         "--png", "/tmp/frame.png"])
        with open(os.path.join(self.folder, "tmp", "frame.png"), "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

    def test_its_manual_page_shows(self):
        r = self.run_inside(["env", "MANWIDTH=80", "man", "-P", "cat", "starfield"])
        self.assertIn("EXIT STATUS", r.stdout)
        self.assertIn("starfield", r.stdout.splitlines()[0].lower())


if __name__ == "__main__":
    unittest.main(verbosity=2)
