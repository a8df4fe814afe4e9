#!/usr/bin/env python3
"""The release folder that tools/release writes, and the same files built a
second time: from a copy of the source at another path, later, with another
umask, time zone, locale and user name, each file must be the same bytes.
A file that differs is named, with diffoscope's account of how, where
diffoscope is installed.

Usage: release_test.py
With STARFIELD_RELEASE naming a folder that tools/release wrote from this
source (tools/test writes it beforehand, where its progress can be seen),
that one is the first build; otherwise the test builds it too.
"""
import filecmp
import hashlib
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import zipfile

TOP = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
RELEASE_TIMEOUT_S = 3600
DIFFOSCOPE_TIMEOUT_S = 600
# Lines of diffoscope's report shown per file: enough to see the cause.
DIFFOSCOPE_LINES = 150


def version():
    with open(os.path.join(TOP, "CMakeLists.txt")) as f:
        return re.search(r"^project\(starfield VERSION (\S+)", f.read(), re.M).group(1)


def release(out, top=TOP, env=None, umask=-1):
    """tools/release of the source in TOP into OUT, in ENV with UMASK (-1:
    this process's); fails with the end of its log."""
    r = subprocess.run([os.path.join(top, "tools", "release"), out], capture_output=True,
                       text=True, timeout=RELEASE_TIMEOUT_S, env=env, umask=umask)
    if r.returncode != 0:
        raise RuntimeError(f"tools/release {out} failed:\n" + r.stderr[-6000:])


def copy_source(dest):
    """The files git would commit from TOP, as they are in the working tree
    (changes not yet committed included), copied to DEST with their modes."""
    listed = subprocess.run(["git", "-C", TOP, "ls-files", "-z", "--cached", "--others",
                             "--exclude-standard"], capture_output=True, check=True).stdout
    for name in sorted(set(listed.decode().split("\0")) - {""}):
        source = os.path.join(TOP, name)
        if not os.path.lexists(source):
            continue  # deleted in the working tree
        target = os.path.join(dest, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(source, target, follow_symlinks=False)


def source_date_epoch():
    """The time tools/package gives the files in TOP: the last commit's."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return os.environ["SOURCE_DATE_EPOCH"]
    return subprocess.run(["git", "-C", TOP, "log", "-1", "--format=%ct"], capture_output=True,
                          text=True, check=True).stdout.strip()


def diffoscope(first, second):
    """diffoscope's report on two files, shortened, or why there is none."""
    if not shutil.which("diffoscope"):
        return "(diffoscope is not installed: apt install diffoscope-minimal)"
    try:
        r = subprocess.run(["diffoscope", "--text", "-", first, second], capture_output=True,
                           text=True, timeout=DIFFOSCOPE_TIMEOUT_S)
    except subprocess.TimeoutExpired:
        return f"(diffoscope took more than {DIFFOSCOPE_TIMEOUT_S} s)"
    lines = (r.stdout + r.stderr).splitlines()
    shown = "\n".join(lines[:DIFFOSCOPE_LINES])
    if len(lines) > DIFFOSCOPE_LINES:
        shown += f"\n... ({len(lines) - DIFFOSCOPE_LINES} lines more)"
    return shown


class Release(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="starfield-release-")
        cls.first = os.environ.get("STARFIELD_RELEASE")
        if not cls.first:
            cls.first = os.path.join(cls.work.name, "first")
            release(cls.first)
        # The second source sits deeper, under another name, so that no
        # path of the first can be in the second's files by chance.
        source = os.path.join(cls.work.name, "second", "elsewhere", "starfield-source")
        copy_source(source)
        env = dict(os.environ)
        env.pop("STARFIELD_RELEASE", None)
        env.update(SOURCE_DATE_EPOCH=source_date_epoch(),
                   # A time zone no one builds in (UTC+13:45), and a locale,
                   # user name and umask other than the usual.
                   TZ="STAR-13:45", LC_ALL="C.UTF-8", LANG="C.UTF-8",
                   USER="starfield-second", LOGNAME="starfield-second")
        old_umask = os.umask(0)
        os.umask(old_umask)
        cls.second = os.path.join(cls.work.name, "second", "out")
        release(cls.second, source, env, umask=0o027 if old_umask == 0o077 else 0o077)

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def test_folder_holds_each_file_named_with_version_and_architecture(self):
        v = version()
        self.assertEqual(sorted(os.listdir(self.first)), sorted([
            "SHA256SUMS", f"starfield_{v}_amd64.deb", f"starfield_{v}_arm64.deb",
            f"starfield-{v}-windows-x64.zip", f"starfield-{v}-web-wasm32.zip",
            f"starfield-{v}-dos-x86.com", f"starfield-{v}-x86-arm64.img",
            f"starfield-{v}-usb-x86-arm64.img"]))

    def test_checksums_hold_every_file_and_sha256sum_checks_them(self):
        with open(os.path.join(self.first, "SHA256SUMS")) as f:
            sums = dict(reversed(line.rstrip("\n").split("  ", 1)) for line in f)
        self.assertEqual(sorted(sums), sorted(set(os.listdir(self.first)) - {"SHA256SUMS"}))
        for name, digest in sums.items():
            with self.subTest(file=name), open(os.path.join(self.first, name), "rb") as f:
                self.assertEqual(hashlib.sha256(f.read()).hexdigest(), digest)
        r = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=self.first,
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_files_beside_the_packages_are_those_they_install(self):
        v = version()
        beside = {f"starfield-{v}-dos-x86.com": "STARFLD.COM",
                  f"starfield-{v}-x86-arm64.img": "starfield.img",
                  f"starfield-{v}-usb-x86-arm64.img": "starfield-usb.img"}
        with zipfile.ZipFile(os.path.join(self.first, f"starfield-{v}-web-wasm32.zip")) as z:
            page = {name: z.read(name) for name in z.namelist()}
        for arch in ("amd64", "arm64"):
            unpacked = os.path.join(self.work.name, arch)
            subprocess.run(["dpkg-deb", "-x", os.path.join(self.first, f"starfield_{v}_{arch}.deb"),
                            unpacked], check=True)
            shared = os.path.join(unpacked, "usr", "share", "starfield")
            for name, installed in beside.items():
                with self.subTest(arch=arch, file=name):
                    self.assertTrue(filecmp.cmp(os.path.join(self.first, name),
                                                os.path.join(shared, installed), shallow=False),
                                    f"{name} is not the package's {installed}")
            web = os.path.join(shared, "web")
            installed_page = {}
            for folder, _, files in os.walk(web):
                for file in files:
                    path = os.path.join(folder, file)
                    name = f"starfield-{v}-web-wasm32/" + os.path.relpath(path, web)
                    with open(path, "rb") as f:
                        installed_page[name] = f.read()
            with self.subTest(arch=arch, file="the page"):
                self.assertEqual(sorted(page), sorted(installed_page))
                self.assertTrue(page == installed_page, "the zipped page is not the package's")

    def test_second_build_elsewhere_later_gives_the_same_bytes(self):
        self.assertEqual(sorted(os.listdir(self.second)), sorted(os.listdir(self.first)))
        for name in sorted(os.listdir(self.first)):
            first, second = os.path.join(self.first, name), os.path.join(self.second, name)
            with self.subTest(file=name), open(first, "rb") as a, open(second, "rb") as b:
                one, other = a.read(), b.read()
                if one != other:
                    # Where, as diffoscope cannot read every broken file.
                    at = next((i for i, (x, y) in enumerate(zip(one, other)) if x != y),
                              min(len(one), len(other)))
                    self.fail(f"{name} differs between {first} and {second} "
                              f"({len(one)} and {len(other)} bytes, first at byte {at}):\n"
                              + diffoscope(first, second))


if __name__ == "__main__":
    unittest.main(verbosity=2)
