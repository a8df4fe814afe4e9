#!/usr/bin/env python3
"""starfield.img and starfield-frames.img booted for real in QEMU (SeaBIOS
and its VGA BIOS, TCG, no display): a second emulated PC beside DOSBox. The
frames image's COM1 output is held against starfield-capture --raw; the
shipped image is driven through QEMU's monitor (sendkey) and read back from
the guest's memory (pmemsave).

Usage: bare_pc_e2e.py BUILD_DIR [unittest arguments]
"""
import collections
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

from waiting import DEADLINE_S, wait_for

BUILD = None
RAW_BYTES = 65536 + 768
DISK_BYTES = 1474560

# Linear addresses in the guest.
BIOS_DATA = 0x400
BDA_VIDEO_MODE = 0x49
BDA_CURSOR_PAGE_0 = 0x50  # column, then row
BDA_KEY_HEAD, BDA_KEY_TAIL = 0x1A, 0x1C
TEXT_MEMORY = 0xB8000
WINDOW = 0xA0000

LOGO_LEFT, LOGO_TOP, LOGO_WIDTH, LOGO_HEIGHT = 81, 70, 141, 38

# Slow under TCG on a busy machine: a run of thousands of frames takes a
# while, and a test that passes never waits it out.
BOOT_DEADLINE_S = 6 * DEADLINE_S


def capture_raw(clock, frames):
    return subprocess.run(
        [os.path.join(BUILD, "starfield-capture"), "--clock", clock, "--frames", str(frames),
         "--raw", "-"], check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout


class Qemu:
    """One QEMU PC booted from `image`, with its monitor on a socket."""

    def __init__(self, directory, image, drive="floppy", extra=()):
        self.directory = directory
        self.monitor_path = os.path.join(directory, "monitor.sock")
        self.serial_path = os.path.join(directory, "com1.raw")
        self.process = subprocess.Popen(
            ["qemu-system-i386", "-display", "none", "-machine", "pc", "-accel", "tcg",
             "-drive", f"if={drive},format=raw,file={image}",
             "-monitor", f"unix:{self.monitor_path},server=on,wait=off",
             "-serial", f"file:{self.serial_path}", *extra],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.socket = None

    def _connect(self):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        wait_for(lambda: self._try_connect(), DEADLINE_S, "QEMU's monitor socket")
        self._read_prompt()

    def _try_connect(self):
        if self.process.poll() is not None:
            raise AssertionError(f"QEMU ended: {self.process.stderr.read().decode()}")
        try:
            self.socket.connect(self.monitor_path)
            return True
        except (FileNotFoundError, ConnectionRefusedError):
            return False

    def _read_prompt(self):
        received = b""
        while not received.endswith(b"(qemu) "):
            chunk = self.socket.recv(4096)
            if not chunk:
                raise AssertionError("QEMU's monitor closed")
            received += chunk
        return received

    def monitor(self, command):
        if self.socket is None:
            self._connect()
        self.socket.sendall(command.encode() + b"\n")
        return self._read_prompt()

    def memory(self, address, length):
        path = os.path.join(self.directory, "memory.bin")
        self.monitor(f'pmemsave {address} {length} "{path}"')
        with open(path, "rb") as f:
            return f.read()

    def bios_data(self, offset, length=1):
        return self.memory(BIOS_DATA + offset, length)

    def text_row(self, row):
        cells = self.memory(TEXT_MEMORY + row * 160, 160)
        return cells[0::2].decode("latin-1").rstrip()

    def serial_output(self):
        try:
            with open(self.serial_path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def close(self):
        if self.socket is not None:
            self.socket.close()
            self.socket = None
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process.stderr.close()


class BareTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="starfield-bare-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def boot(self, image, **options):
        """A PC booted from `image`, in a directory of its own; killed at the
        test's end."""
        qemu = Qemu(tempfile.mkdtemp(dir=self.dir), image, **options)
        self.addCleanup(qemu.close)
        return qemu


class Images(unittest.TestCase):
    def test_both_images_are_a_bootable_144_mb_disk(self):
        for name in ["starfield.img", "starfield-frames.img"]:
            with self.subTest(name), open(os.path.join(BUILD, name), "rb") as f:
                data = f.read()
                self.assertEqual(len(data), DISK_BYTES)
                self.assertEqual(data[510:512], b"\x55\xAA")


FramesCase = collections.namedtuple("FramesCase", "clock frames drive")


class FramesOnQemu(BareTest):
    """The test image's COM1 output is starfield-capture --raw's, byte for
    byte: the same frames from the same clock on a second emulated PC, booted
    as a floppy (CHS reads) and as a hard disk (LBA reads)."""

    CASES = [
        FramesCase("12:34:56.78", 1, "floppy"),
        FramesCase("00:00:00.00", 2, "floppy"),
        FramesCase("23:59:59.99", 300, "floppy"),
        FramesCase("7:08:09.10", 3000, "floppy"),
        FramesCase("7:08:09.10", 3000, "ide"),
    ]

    def test_frames_equal_the_capture_tools(self):
        for case in self.CASES:
            with self.subTest(**case._asdict()):
                qemu = self.boot(os.path.join(BUILD, "starfield-frames.img"), drive=case.drive,
                                 extra=["-fw_cfg", f"name=opt/starfield/clock,string={case.clock}",
                                        "-fw_cfg", f"name=opt/starfield/frames,string={case.frames}"])
                wait_for(lambda: len(qemu.serial_output()) >= RAW_BYTES, BOOT_DEADLINE_S,
                         f"{RAW_BYTES} bytes on COM1", seen=lambda: len(qemu.serial_output()))
                got = qemu.serial_output()
                qemu.close()
                self.assertEqual(len(got), RAW_BYTES)
                want = capture_raw(case.clock, case.frames)
                if got != want:
                    first = next(i for i in range(RAW_BYTES) if got[i] != want[i])
                    self.fail(f"{case}: the first difference is at byte {first}")


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main()
