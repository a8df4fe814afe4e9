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
PROGRAM_SEGMENT = 0x0FF0  # where the boot sector loads the program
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

    def _assert_running(self):
        if self.process.poll() is not None:
            raise AssertionError(f"QEMU ended: {self.process.stderr.read().decode()}")

    def _try_connect(self):
        self._assert_running()
        try:
            self.socket.connect(self.monitor_path)
            return True
        except (FileNotFoundError, ConnectionRefusedError):
            return False

    def _read_prompt(self):
        received = b""
        while not received.endswith(b"(qemu) "):
            try:
                chunk = self.socket.recv(4096)
            except ConnectionResetError:
                chunk = b""
            if not chunk:
                try:
                    self.process.wait(DEADLINE_S)
                except subprocess.TimeoutExpired:
                    pass
                self._assert_running()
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

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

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
        test's end, or at the end of a `with` on it."""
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


class StartUpCode(unittest.TestCase):
    """The boot sector and the start-up code before the CPU check must run on
    an 8086, so that an older PC says it needs a 386 rather than crash."""

    # Size and segment prefixes the 8086 lacks, two-byte opcodes, and the
    # 80186's additions (push immediate, shifts by an immediate, pusha/popa,
    # bound, ins/outs, imul immediate, enter/leave).
    NEWER_THAN_8086 = {0x66, 0x67, 0x64, 0x65, 0x0F, 0x68, 0x6A, 0xC0, 0xC1, 0x60, 0x61, 0x62,
                       0x69, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0xC8, 0xC9}

    def instructions(self, object_name, section, end_symbol):
        path = os.path.join(BUILD, "bare", "starfield", object_name)
        symbols = dict(reversed(line.split()[::2]) for line in subprocess.run(
            ["nm", path], capture_output=True, text=True, check=True).stdout.splitlines()
            if len(line.split()) == 3)
        listing = subprocess.run(
            ["objdump", "-d", "-m", "i8086", "--stop-address",
             hex(int(symbols[end_symbol], 16)), "-j", section, path],
            capture_output=True, text=True, check=True).stdout
        return [line.split("\t") for line in listing.splitlines()
                if line.startswith(" ") and "\t" in line]

    def test_code_before_the_cpu_check_is_8086_code(self):
        # The boot sector's data (its message, the disk address packet) is
        # no code.
        for object_name, section, end in [("boot.o", ".boot", "read_error"),
                                          ("start.o", ".start", "cpu_checked")]:
            with self.subTest(object_name):
                instructions = self.instructions(object_name, section, end)
                self.assertGreater(len(instructions), 20)
                for fields in instructions:
                    self.assertNotIn(int(fields[1].split()[0], 16), self.NEWER_THAN_8086, fields)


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
                with self.boot(os.path.join(BUILD, "starfield-frames.img"), drive=case.drive,
                               extra=["-fw_cfg", f"name=opt/starfield/clock,string={case.clock}",
                                      "-fw_cfg", f"name=opt/starfield/frames,string={case.frames}"]
                               ) as qemu:
                    wait_for(lambda: len(qemu.serial_output()) >= RAW_BYTES, BOOT_DEADLINE_S,
                             f"{RAW_BYTES} bytes on COM1", seen=lambda: len(qemu.serial_output()))
                    got = qemu.serial_output()
                self.assertEqual(len(got), RAW_BYTES)
                want = capture_raw(case.clock, case.frames)
                if got != want:
                    first = next(i for i in range(RAW_BYTES) if got[i] != want[i])
                    self.fail(f"{case}: the first difference is at byte {first}")


CREDIT_LINE = "Coded by Orvalix"
SCAN_CODE_A, ASCII_A = 0x1E, ord("a")


def logo_pixels():
    """{offset: colour} of the logo's opaque pixels: where two runs from
    different clocks agree inside the logo's rectangle, as the stars do not."""
    first, second = capture_raw("01:02:03.04", 5), capture_raw("13:14:15.16", 9)
    pixels = {}
    for y in range(LOGO_TOP, LOGO_TOP + LOGO_HEIGHT):
        for x in range(LOGO_LEFT, LOGO_LEFT + LOGO_WIDTH):
            offset = y * 320 + x
            if first[offset] == second[offset] != 0:
                pixels[offset] = first[offset]
    return pixels


class ShippedImage(BareTest):
    """starfield.img as a user boots it: the logo in mode 13h, then on a key
    the credit line on the text screen, the key left in the BIOS buffer and
    the machine halted with interrupts on."""

    def boot_to_the_logo(self, drive="floppy"):
        qemu = self.boot(os.path.join(BUILD, "starfield.img"), drive=drive)
        wait_for(lambda: qemu.bios_data(BDA_VIDEO_MODE)[0] == 0x13, BOOT_DEADLINE_S, "mode 13h",
                 seen=lambda: qemu.bios_data(BDA_VIDEO_MODE)[0])
        logo = logo_pixels()
        self.assertGreater(len(logo), 1000)

        def logo_shown():
            window = qemu.memory(WINDOW, 64000)
            return all(window[offset] == colour for offset, colour in logo.items())

        wait_for(logo_shown, DEADLINE_S, "the logo at its place")
        return qemu

    def wait_for_text_screen(self, qemu, rows):
        wait_for(lambda: [qemu.text_row(r) for r in range(len(rows))] == rows, DEADLINE_S,
                 f"{rows} on the text screen", seen=lambda: [qemu.text_row(r) for r in range(4)])
        self.assertEqual(qemu.bios_data(BDA_VIDEO_MODE)[0], 0x03)

    def assert_halted_with_interrupts_on(self, qemu):
        # Both from one look: a halted CPU wakes for the timer, and inside
        # its handler interrupts are off.
        def registers():
            return qemu.monitor("info registers").decode("latin-1")

        def halted_with_interrupts_on():
            seen = registers()
            flags = int(seen.split("EFL=")[1].split()[0], 16)
            return "HLT=1" in seen and flags & 0x200

        wait_for(halted_with_interrupts_on, DEADLINE_S, "a CPU halted with interrupts on",
                 seen=registers)

    def keys_in_the_buffer(self, qemu):
        head, tail = (int.from_bytes(qemu.bios_data(o, 2), "little")
                      for o in (BDA_KEY_HEAD, BDA_KEY_TAIL))
        keys = []
        while head != tail:
            word = qemu.bios_data(head, 2)
            keys.append((word[1], word[0]))  # scan code, character
            head = head + 2 if head + 2 < 0x3E else 0x1E
        return keys

    def test_a_key_ends_it_on_the_credit_line_and_stays_in_the_buffer(self):
        for drive in ("floppy", "ide"):
            with self.subTest(drive=drive):
                with self.boot_to_the_logo(drive) as qemu:
                    qemu.monitor("sendkey a")
                    self.wait_for_text_screen(qemu, [CREDIT_LINE, ""])
                    self.assertEqual(tuple(qemu.bios_data(BDA_CURSOR_PAGE_0, 2)), (0, 1),
                                     "the cursor at column 0 of row 1")
                    self.assertEqual(self.keys_in_the_buffer(qemu), [(SCAN_CODE_A, ASCII_A)])
                    self.assert_halted_with_interrupts_on(qemu)

    def test_ctrl_break_gives_caret_c_and_empties_the_buffer(self):
        qemu = self.boot_to_the_logo()
        qemu.monitor("sendkey ctrl-pause")
        self.wait_for_text_screen(qemu, [CREDIT_LINE, "^C", ""])
        self.assertEqual(tuple(qemu.bios_data(BDA_CURSOR_PAGE_0, 2)), (0, 2))
        self.assertEqual(self.keys_in_the_buffer(qemu), [])
        self.assert_halted_with_interrupts_on(qemu)

    def test_ctrl_alt_del_at_the_end_boots_it_again(self):
        qemu = self.boot_to_the_logo()
        qemu.monitor("sendkey a")
        self.wait_for_text_screen(qemu, [CREDIT_LINE, ""])
        qemu.monitor("sendkey ctrl-alt-delete")
        wait_for(lambda: qemu.bios_data(BDA_VIDEO_MODE)[0] == 0x13, BOOT_DEADLINE_S,
                 "mode 13h again", seen=lambda: qemu.bios_data(BDA_VIDEO_MODE)[0])


class WithoutAVga(BareTest):
    """A PC whose video BIOS names no VGA (here none at all): the start-up
    code halts before anything is touched, rather than draw into memory that
    nothing shows."""

    def test_halts_in_the_mode_it_found(self):
        qemu = self.boot(os.path.join(BUILD, "starfield.img"), extra=["-vga", "none"])

        def registers():
            return qemu.monitor("info registers").decode("latin-1")

        # Halted in the program's own segment, not in the BIOS's waits.
        wait_for(lambda: "HLT=1" in (r := registers()) and f"CS ={PROGRAM_SEGMENT:04x}" in r,
                 BOOT_DEADLINE_S, "the program halted", seen=registers)
        self.assertNotEqual(qemu.bios_data(BDA_VIDEO_MODE)[0], 0x13)


class CutShort(BareTest):
    """An image that ends before the program does: the boot sector's read
    fails, and it says so on the screen and halts rather than hang in a loop
    or start half a program."""

    def test_a_failed_read_gives_the_message_and_halts(self):
        with open(os.path.join(BUILD, "starfield.img"), "rb") as f:
            sectors = f.read(2 * 512)
        image = os.path.join(self.dir, "short.img")
        with open(image, "wb") as f:
            f.write(sectors)
        # QEMU's floppy reads past a short image's end as zeros, its hard
        # disk fails them: the boot sector sees the missing end either way.
        for drive in ("floppy", "ide"):
            with self.subTest(drive=drive):
                with self.boot(image, drive=drive) as qemu:

                    def message_shown():
                        return any(qemu.text_row(r).startswith("Disk read error")
                                   for r in range(25))

                    wait_for(message_shown, BOOT_DEADLINE_S, "the read error on the screen",
                             seen=lambda: [qemu.text_row(r) for r in range(25) if qemu.text_row(r)])
                    ShippedImage.assert_halted_with_interrupts_on(self, qemu)


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main()
