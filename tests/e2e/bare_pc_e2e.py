#!/usr/bin/env python3
"""starfield.img and starfield-frames.img booted for real in QEMU (SeaBIOS
and its VGA BIOS, TCG, no display): a second emulated PC beside DOSBox. The
frames image's COM1 output is held against starfield-capture --raw; the
shipped image is driven through QEMU's monitor (sendkey) and read back from
the guest's memory (pmemsave).

Usage: bare_pc_e2e.py BUILD_DIR [unittest arguments]
"""
import collections
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import unittest

# What the tests share lives in tests/helpers/.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "helpers"))
from raw_frames import RAW_BYTES, capture_raw
from waiting import DEADLINE_S, wait_for

BUILD = None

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


def capture_takes(option, value):
    """Whether starfield-capture takes `value` for `option`: with no output
    asked for, options it takes get as far as that complaint."""
    said = subprocess.run([os.path.join(BUILD, "starfield-capture"), f"{option}={value}"],
                          capture_output=True, text=True).stderr
    if "no output asked for" in said:
        return True
    if option in said:
        return False
    raise AssertionError(f"starfield-capture {option}={value!r} said: {said}")


# QEMU's isa-debug-exit device, by which the frames image ends QEMU: status
# 1 after the frame, 3 after a refused value.
DEBUG_EXIT = ["-device", "isa-debug-exit,iobase=0x501,iosize=1"]
STATUS_AFTER_FRAME, STATUS_AFTER_REFUSAL = 1, 3


def drive_arguments(drive, image):
    """QEMU's arguments for `image` as a floppy, an IDE hard disk, a USB
    stick (on an xHCI controller), or an IDE hard disk with the geometry
    given as "chs:CYLINDERS:HEADS:SECTORS". The image is not locked: a PC
    that a failed check left running does not keep the next from it."""
    image = f"{image},file.locking=off"
    if drive == "usb":
        return ["-device", "qemu-xhci", "-drive", f"if=none,id=stick,format=raw,file={image}",
                "-device", "usb-storage,drive=stick,bootindex=0"]
    if drive.startswith("chs:"):
        cylinders, heads, sectors = drive.split(":")[1:]
        return ["-drive", f"if=none,id=disk,format=raw,file={image}",
                # The same geometry for the BIOS as for the disk.
                "-device", f"ide-hd,drive=disk,cyls={cylinders},heads={heads},secs={sectors},"
                f"lcyls={cylinders},lheads={heads},lsecs={sectors},bios-chs-trans=none"]
    return ["-drive", f"if={drive},format=raw,file={image}"]


class Qemu:
    """One QEMU PC booted from `image`, with its monitor on a socket (and
    QMP on another for what the monitor cannot do). With `paused` it waits
    for a debugger on the socket gdb_path before it starts."""

    def __init__(self, directory, image, drive="floppy", extra=(), paused=False):
        self.directory = directory
        self.monitor_path = os.path.join(directory, "monitor.sock")
        self.qmp_path = os.path.join(directory, "qmp.sock")
        self.gdb_path = os.path.join(directory, "gdb.sock")
        self.serial_path = os.path.join(directory, "com1.raw")
        debugger = ["-gdb", f"unix:{self.gdb_path},server=on,wait=off", "-S"] if paused else []
        self.process = subprocess.Popen(
            ["qemu-system-i386", "-display", "none", "-machine", "pc", "-accel", "tcg",
             *drive_arguments(drive, image),
             "-monitor", f"unix:{self.monitor_path},server=on,wait=off",
             "-qmp", f"unix:{self.qmp_path},server=on,wait=off",
             "-serial", f"file:{self.serial_path}", *debugger, *extra],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.socket = None

    def _connect(self):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        wait_for(lambda: self._try_connect(), DEADLINE_S, "QEMU's monitor socket")
        self._read_prompt()

    def _assert_running(self):
        if self.process.poll() is not None:
            raise AssertionError(f"QEMU ended: {self.process.stderr.read().decode()}")

    def _try_connect(self, sock=None, path=None):
        self._assert_running()
        try:
            (sock or self.socket).connect(path or self.monitor_path)
            return True
        except (FileNotFoundError, ConnectionRefusedError):
            return False

    def connect_to(self, path, what):
        """A socket connected to QEMU's `path`, once QEMU listens there."""
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        wait_for(lambda: self._try_connect(sock, path), DEADLINE_S, what)
        return sock

    def press_keys_at_once(self, *keys):
        """Presses and releases each of `keys` (QEMU's key names) in turn, all
        in one QMP command, so that the guest sees none before all are in
        the keyboard's queue (the monitor's sendkey spaces them out)."""
        with self.connect_to(self.qmp_path, "QEMU's QMP socket") as sock:
            replies = sock.makefile("rb")
            json.loads(replies.readline())  # the greeting
            events = [{"type": "key", "data": {"down": down,
                                               "key": {"type": "qcode", "data": key}}}
                      for key in keys for down in (True, False)]
            for command in [{"execute": "qmp_capabilities"},
                            {"execute": "input-send-event", "arguments": {"events": events}}]:
                sock.sendall(json.dumps(command).encode() + b"\n")
                while True:
                    reply = json.loads(replies.readline())
                    if "event" not in reply:
                        break
                if "return" not in reply:
                    raise AssertionError(f"QMP's answer to {command}: {reply}")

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

    def wait_for_exit(self):
        """QEMU's exit status, once it has ended by itself."""
        try:
            return self.process.wait(BOOT_DEADLINE_S)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"QEMU still running after {BOOT_DEADLINE_S} s; on the screen: "
                                 f"{self.screen_text()}; on COM1: {self.serial_output()[:200]!r}")

    def screen_text(self):
        return [row for row in (self.text_row(r) for r in range(25)) if row]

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


class GdbStub:
    """QEMU's gdb stub, spoken to with gdb's remote protocol: just the
    packets these tests need."""

    def __init__(self, sock):
        self.socket = sock

    def _receive(self, count):
        data = self.socket.recv(count)
        if not data:
            raise AssertionError("QEMU's gdb stub closed")
        return data

    def command(self, packet, timeout_s=DEADLINE_S):
        """Sends `packet` and gives the answer's text."""
        checksum = sum(packet.encode()) % 256
        self.socket.settimeout(timeout_s)
        self.socket.sendall(f"${packet}#{checksum:02x}".encode())
        # Acknowledgements ('+') and anything else up to the answer's '$'.
        while self._receive(1) != b"$":
            pass
        answer = b""
        while not answer.endswith(b"#"):
            answer += self._receive(1)
        self._receive(2)  # its checksum
        self.socket.sendall(b"+")
        return answer[:-1].decode("latin-1")

    def expect_ok(self, packet):
        answer = self.command(packet)
        if answer != "OK":
            raise AssertionError(f"the gdb stub's answer to {packet!r}: {answer!r}")

    def read_memory(self, address, length):
        return bytes.fromhex(self.command(f"m{address:x},{length:x}"))

    def write_memory(self, address, data):
        self.expect_ok(f"M{address:x},{len(data):x}:{data.hex()}")


BOOT_SECTOR = 0x7C00
INT_13H_VECTOR = 0x13 * 4
# Free memory below the boot sector, above the BIOS's data.
SHIM_ADDRESS = 0x0500
# An INT 13h handler at 0000:0500 that fails the extended reads (and the
# question whether there are any: AH = 41h) with carry set and AH = 01h,
# and passes every other call on to the BIOS's handler, whose address
# follows it, as a BIOS from before the extensions does.
NO_EXTENSIONS_SHIM = bytes.fromhex(
    "80fc41"      # cmp ah, 41h
    "740a"        # je fail
    "80fc42"      # cmp ah, 42h
    "7405"        # je fail
    "2eff2e1a05"  # jmp far [cs:051Ah], the BIOS's handler
    "55"          # fail: push bp
    "89e5"        # mov bp, sp
    "804e0601"    # or byte [bp+6], 1: carry set in the flags that iret restores
    "5d"          # pop bp
    "b401"        # mov ah, 01h
    "cf")         # iret
assert len(NO_EXTENSIONS_SHIM) == 0x1A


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

    def boot_without_disk_extensions(self, image, drive, extra=()):
        """A PC booted from `image` whose BIOS has no INT 13h extensions:
        stopped as the boot sector is about to run, given a handler that
        fails them in front of the BIOS's, and let go."""
        qemu = self.boot(image, drive=drive, extra=extra, paused=True)
        with qemu.connect_to(qemu.gdb_path, "QEMU's gdb stub") as sock:
            stub = GdbStub(sock)
            stub.expect_ok(f"Z0,{BOOT_SECTOR:x},1")
            stop = stub.command("c", timeout_s=BOOT_DEADLINE_S)
            self.assertTrue(stop.startswith(("T", "S")), stop)
            bios_handler = stub.read_memory(INT_13H_VECTOR, 4)
            stub.write_memory(SHIM_ADDRESS, NO_EXTENSIONS_SHIM + bios_handler)
            stub.write_memory(INT_13H_VECTOR, struct.pack("<HH", SHIM_ADDRESS, 0))
            stub.expect_ok(f"z0,{BOOT_SECTOR:x},1")
            stub.expect_ok("D")
        return qemu


# The floppies the images are laid out as: 80 cylinders of 2 heads, FAT12,
# 9 sectors a FAT, media byte F0h, the program in sectors 1..127.
Layout = collections.namedtuple(
    "Layout", "sectors_per_track cluster_sectors root_entries clusters")
FLOPPY_144 = Layout(18, 1, 224, 2720)
FLOPPY_288 = Layout(36, 2, 240, 2799)
HEADS, CYLINDERS = 2, 80


def disk_sectors(layout):
    return CYLINDERS * HEADS * layout.sectors_per_track


def built_images():
    """{name: layout} of the images the build made: starfield-usb.img only
    where shim's files were there."""
    images = {name: FLOPPY_144 for name in ["starfield.img", "starfield-bios.img",
                                            "starfield-frames.img", "starfield-frames-bios.img"]}
    if os.path.exists(os.path.join(BUILD, "starfield-usb.img")):
        images.update({"starfield-usb.img": FLOPPY_288, "starfield-usb-bios.img": FLOPPY_288})
    return images


class Images(unittest.TestCase):
    def test_the_images_are_a_bootable_floppy_of_their_size(self):
        for name, layout in built_images().items():
            with self.subTest(name), open(os.path.join(BUILD, name), "rb") as f:
                data = f.read()
                self.assertEqual(len(data), disk_sectors(layout) * 512)
                self.assertEqual(data[510:512], b"\x55\xAA")

    def test_the_usb_image_boots_the_same_program_by_the_same_code(self):
        """starfield-usb.img's BIOS sectors are starfield.img's but for what
        says the floppy's size: the parameter block, the partition's end and
        size, and the boot code's guess of sectors a track before a BIOS
        reports one."""
        if "starfield-usb.img" not in built_images():
            self.skipTest("the build made no starfield-usb.img")
        with open(os.path.join(BUILD, "starfield.img"), "rb") as f:
            floppy = f.read(128 * 512)
        with open(os.path.join(BUILD, "starfield-usb.img"), "rb") as f:
            usb = f.read(128 * 512)
        self.assertEqual(usb[512:], floppy[512:], "the program")
        differing = [i for i in range(512) if usb[i] != floppy[i]]
        code = [i for i in differing if not (0x0B <= i < 0x26 or 0x1BE <= i < 0x1CE)]
        self.assertEqual(len(code), 1, code)
        self.assertEqual((floppy[code[0]], usb[code[0]]), (18, 36))
        self.assertEqual(floppy[code[0] + 1], 0)


def fat32_parameter_block():
    """Bytes 0Bh..59h of a FAT32 USB stick's boot sector, as some BIOSes
    write over the image's when they boot a stick as a floppy: what is
    written there is the stick's, never the code's."""
    return struct.pack(
        "<HBHBHHBHHHIIIHHIHH12sBBBI11s8s",
        512, 8, 32, 2, 0, 0, 0xF8, 0, FLOPPY_144.sectors_per_track, HEADS, 0,
        disk_sectors(FLOPPY_144),
        1, 0, 0, 2, 1, 6, b"\xEE" * 12, 0x80, 0, 0x29, 0x12345678, b"NO NAME    ",
        b"FAT32   ")


def volume_files():
    """{image's name: {name in \\EFI\\BOOT: the build's file it is}}, empty
    where the build made no UEFI applications."""
    def applications(folder):
        folder = os.path.join(BUILD, folder)
        return {name: os.path.join(folder, name)
                for name in ("BOOTX64.EFI", "BOOTAA64.EFI")} if os.path.isdir(folder) else {}

    images = {"starfield": applications("uefi"), "starfield-frames": applications("uefi-frames")}
    if "starfield-usb.img" in built_images():
        with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
            shim = next(line.split("=", 1)[1].strip() for line in f
                        if line.startswith("STARFIELD_SHIM_DIR:"))
        shim = os.path.join(shim, "usr", "lib", "shim")
        images["starfield-usb"] = {
            "BOOTX64.EFI": os.path.join(shim, "shimx64.efi.signed"),
            "mmx64.efi": os.path.join(shim, "mmx64.efi.signed"),
            "grubx64.efi": os.path.join(BUILD, "uefi", "BOOTX64.EFI"),
            "BOOTAA64.EFI": os.path.join(BUILD, "uefi", "BOOTAA64.EFI"),
        }
    return images


class BootSectorLayout(unittest.TestCase):
    """starfield.img is also a 1.44 MB FAT12 floppy (empty in the BIOS's
    layout, starfield-bios.img), starfield-usb.img a 2.88 MB one, and each a
    disk with one active partition, for the BIOSes that boot a USB stick
    only with either, and for a DOS or a desktop that is shown the disk."""

    def images(self):
        for name, layout in built_images().items():
            if name.endswith("-bios.img"):
                with open(os.path.join(BUILD, name), "rb") as f:
                    yield name, layout, f.read()

    def test_dosfstools_finds_an_empty_fat12_volume(self):
        for name, layout, _ in self.images():
            with self.subTest(name):
                checked = subprocess.run(["fsck.fat", "-n", "-v", os.path.join(BUILD, name)],
                                         capture_output=True, text=True)
                self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
                for line in ["Media byte 0xf0", f"{layout.cluster_sectors * 512} bytes per cluster",
                             "2 FATs, 12 bit entries",
                             f"{layout.sectors_per_track} sectors/track, 2 heads",
                             f"{disk_sectors(layout)} sectors total",
                             f"0/{layout.clusters} clusters"]:
                    self.assertIn(line, checked.stdout)

    def test_the_uefi_applications_leave_what_a_bios_boots_as_it_was(self):
        """Each image is its BIOS layout (NAME-bios.img) with the UEFI
        applications in \\EFI\\BOOT of its volume, where the build made them
        (starfield-usb.img: with shim and MokManager in front of the x86-64
        one): its first 128 sectors (the boot sector and the program) are
        the same bytes, and the volume is sound."""
        for name, files in volume_files().items():
            with self.subTest(name):
                image = os.path.join(BUILD, f"{name}.img")
                with open(image, "rb") as f:
                    data = f.read()
                with open(os.path.join(BUILD, f"{name}-bios.img"), "rb") as f:
                    bios = f.read()
                self.assertEqual(data[:128 * 512], bios[:128 * 512])
                checked = subprocess.run(["fsck.fat", "-n", image], capture_output=True,
                                         text=True)
                self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
                if not files:
                    self.assertEqual(data, bios)
                    continue
                listed = subprocess.run(["mdir", "-b", "-i", image, "::/EFI/BOOT"],
                                        capture_output=True, text=True)
                self.assertEqual(sorted(os.path.basename(line) for line in
                                        listed.stdout.split()), sorted(files), listed.stderr)
                for on_volume, source in files.items():
                    read = subprocess.run(["mtype", "-i", image, f"::/EFI/BOOT/{on_volume}"],
                                          capture_output=True)
                    self.assertEqual(read.returncode, 0, read.stderr)
                    with open(source, "rb") as f:
                        self.assertEqual(read.stdout, f.read(), on_volume)

    def test_the_parameter_block_describes_the_floppy_and_keeps_the_program_reserved(self):
        for name, layout, data in self.images():
            with self.subTest(name):
                (sector_bytes, cluster_sectors, reserved, fats, root_entries, sectors, media,
                 fat_sectors, track_sectors, heads) = struct.unpack_from("<HBHBHHBHHH", data, 0x0B)
                self.assertEqual((sector_bytes, cluster_sectors, fats, root_entries, sectors,
                                  media, fat_sectors, track_sectors, heads),
                                 (512, layout.cluster_sectors, 2, layout.root_entries,
                                  disk_sectors(layout), 0xF0, 9, layout.sectors_per_track, HEADS))
                self.assertEqual(data[0], 0xEB, "a short jump")
                self.assertEqual(data[1] + 2, 0x5A, "to the code after FAT32's block")
                self.assertEqual(data[2], 0x90)
                self.assertEqual(data[0x26], 0x29, "an extended parameter block")
                self.assertEqual(data[0x36:0x3E], b"FAT12   ")
                # What a DOS may write (FATs, root directory, files) starts
                # after the program's last sector, whose last word is the
                # mark the boot sector checks.
                program_end = data.rindex(b"\x4F\x4B", 0, reserved * 512) + 2
                self.assertLessEqual(program_end, reserved * 512)
                self.assertTrue(any(data[512:program_end]))
                self.assertEqual(data[reserved * 512:reserved * 512 + 3], b"\xF0\xFF\xFF")
                data_area = (reserved + fats * fat_sectors + root_entries * 32 // 512) * 512
                self.assertFalse(any(data[data_area:]), "an empty data area")

    def test_one_active_partition_is_the_whole_image(self):
        for name, layout, data in self.images():
            def lba(head, sector_byte, cylinder_byte):
                cylinder = cylinder_byte | (sector_byte & 0xC0) << 2
                return ((cylinder * HEADS + head) * layout.sectors_per_track +
                        (sector_byte & 0x3F) - 1)

            with self.subTest(name):
                entries = [struct.unpack_from("<B3sB3sII", data, 0x1BE + 16 * i)
                           for i in range(4)]
                self.assertEqual([entry[0] for entry in entries], [0x80, 0, 0, 0])
                self.assertTrue(all(entry == (0, b"\0" * 3, 0, b"\0" * 3, 0, 0)
                                    for entry in entries[1:]), entries)
                _, first, kind, last, first_lba, sectors = entries[0]
                self.assertEqual(kind, 0x01, "FAT12")
                self.assertEqual((first_lba, sectors), (0, disk_sectors(layout)))
                self.assertEqual(lba(*first), first_lba)
                self.assertEqual(lba(*last), first_lba + sectors - 1)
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
        # QEMU ends once the frame is sent.
        for case in self.CASES:
            with self.subTest(**case._asdict()):
                with self.boot(os.path.join(BUILD, "starfield-frames.img"), drive=case.drive,
                               extra=frames_arguments(case.clock, case.frames) + DEBUG_EXIT
                               ) as qemu:
                    self.assertEqual(qemu.wait_for_exit(), STATUS_AFTER_FRAME)
                    assert_frames_equal(self, qemu, case)

    def test_without_the_files_one_frame_from_midnight(self):
        with self.boot(os.path.join(BUILD, "starfield-frames.img"), extra=DEBUG_EXIT) as qemu:
            self.assertEqual(qemu.wait_for_exit(), STATUS_AFTER_FRAME)
            assert_frames_equal(self, qemu, FramesCase("00:00:00.00", 1, "floppy"))

    def test_without_the_exit_device_it_halts_after_the_frame(self):
        with self.boot(os.path.join(BUILD, "starfield-frames.img"),
                       extra=frames_arguments("12:00:00.00", 3)) as qemu:
            assert_frames_equal(self, qemu, FramesCase("12:00:00.00", 3, "floppy"))
            BootedImage.assert_halted_with_interrupts_on(self, qemu)


ValuesCase = collections.namedtuple("ValuesCase", "clock frames")


class FramesImageValues(BareTest):
    """The frames image takes exactly the clocks and counts that
    starfield-capture --clock and --frames take (a line end after one is no
    part of it; at most 512 characters) and draws what the tool draws from
    them; anything else gets one line on COM1 that names the file and its
    value, and no frame."""

    CASES = [
        ValuesCase("7:08:09.10", "2"),
        ValuesCase("23:59:59.99\n", "3\r\n"),
        ValuesCase("25:00:00.00", "1"),
        ValuesCase("12:60:00.00", "1"),
        ValuesCase("abc", "1"),
        ValuesCase("", "1"),
        ValuesCase(" 1:00:00.00", "1"),
        ValuesCase("00:00:00.00", "0"),
        ValuesCase("00:00:00.00", "abc"),
        ValuesCase("00:00:00.00", "-5"),
        ValuesCase("00:00:00.00", ""),
        ValuesCase("00:00:00.00", "4294967596"),
        ValuesCase("00:00:00.00", "99999999999"),
        ValuesCase("00:00:00.00", "12345678901234567"),
        ValuesCase("00:00:00.00", "100000001"),
        ValuesCase("00:00:00.00", "0x4"),
        ValuesCase("00:00:00.00", " +010"),
        ValuesCase("00:00:00.00", "-18446744073709551614"),
        # Up to 512 characters: what a file holds, not the command line.
        ValuesCase("00:00:00.00", "0" * 511 + "3"),
    ]

    def test_takes_what_the_capture_tool_takes(self):
        for case in self.CASES:
            with self.subTest(**case._asdict()):
                clock, frames = (value.rstrip("\r\n") for value in case)
                taken = {"clock": capture_takes("--clock", clock),
                         "frames": capture_takes("--frames", frames)}
                directory = tempfile.mkdtemp(dir=self.dir)
                arguments = []
                for name, value in case._asdict().items():
                    path = os.path.join(directory, name)
                    with open(path, "w") as f:
                        f.write(value)
                    arguments += ["-fw_cfg", f"name=opt/starfield/{name},file={path}"]
                with self.boot(os.path.join(BUILD, "starfield-frames.img"),
                               extra=arguments + DEBUG_EXIT) as qemu:
                    status = qemu.wait_for_exit()
                    got = qemu.serial_output()
                if all(taken.values()):
                    self.assertEqual(status, STATUS_AFTER_FRAME, got[:200])
                    self.assertEqual(got, capture_raw(BUILD, clock, frames))
                    continue
                self.assertEqual(status, STATUS_AFTER_REFUSAL, got[:200])
                refused = next(name for name in ("clock", "frames") if not taken[name])
                line = got.decode("latin-1")
                self.assertTrue(line.endswith("\r\n") and line.count("\n") == 1, line)
                self.assertTrue(line.startswith(f"starfield-frames.img: opt/starfield/{refused}"
                                                f' is "{getattr(case, refused)[:20]}'), line)
                self.assertIn(f"as starfield-capture --{refused} takes", line)


def frames_arguments(clock, frames):
    return ["-fw_cfg", f"name=opt/starfield/clock,string={clock}",
            "-fw_cfg", f"name=opt/starfield/frames,string={frames}"]


def assert_frames_equal(test, qemu, case):
    """The frame on `qemu`'s COM1 is starfield-capture's for `case`."""
    wait_for(lambda: len(qemu.serial_output()) >= RAW_BYTES, BOOT_DEADLINE_S,
             f"{RAW_BYTES} bytes on COM1",
             seen=lambda: (len(qemu.serial_output()), qemu.screen_text()))
    got = qemu.serial_output()
    test.assertEqual(len(got), RAW_BYTES)
    want = capture_raw(BUILD, case.clock, case.frames)
    if got != want:
        first = next(i for i in range(RAW_BYTES) if got[i] != want[i])
        test.fail(f"{case}: the first difference is at byte {first}")


class WithoutDiskExtensions(BareTest):
    """A BIOS without INT 13h's extensions, as before about 1995: booted as a
    hard disk, the boot sector reads by cylinder, head and sector in the
    geometry that the BIOS reports, SeaBIOS's own for the image or one whose
    tracks are so short that the program spans heads and cylinders. A floppy
    never asked for them."""

    CASES = [
        FramesCase("23:59:59.99", 30, "ide"),
        FramesCase("23:59:59.99", 30, "chs:288:2:5"),
        FramesCase("23:59:59.99", 30, "chs:96:3:10"),
        FramesCase("23:59:59.99", 30, "floppy"),
    ]

    def test_frames_equal_the_capture_tools(self):
        for case in self.CASES:
            with self.subTest(**case._asdict()):
                with self.boot_without_disk_extensions(
                        os.path.join(BUILD, "starfield-frames.img"), case.drive,
                        extra=frames_arguments(case.clock, case.frames)) as qemu:
                    assert_frames_equal(self, qemu, case)


CREDIT_LINE = "Coded by Orvalix"
SCAN_CODE_A, ASCII_A = 0x1E, ord("a")


def logo_pixels():
    """{offset: colour} of the logo's opaque pixels: where two runs from
    different clocks agree inside the logo's rectangle, as the stars do not."""
    first, second = capture_raw(BUILD, "01:02:03.04", 5), capture_raw(BUILD, "13:14:15.16", 9)
    pixels = {}
    for y in range(LOGO_TOP, LOGO_TOP + LOGO_HEIGHT):
        for x in range(LOGO_LEFT, LOGO_LEFT + LOGO_WIDTH):
            offset = y * 320 + x
            if first[offset] == second[offset] != 0:
                pixels[offset] = first[offset]
    return pixels


class BootedImage(BareTest):
    """What the tests of starfield.img as a user boots it share."""

    def boot_to_the_logo(self, drive="floppy", image=None, extra=()):
        qemu = self.boot(image or os.path.join(BUILD, "starfield.img"), drive=drive, extra=extra)
        self.wait_for_the_logo(qemu)
        return qemu

    def wait_for_the_logo(self, qemu):
        wait_for(lambda: qemu.bios_data(BDA_VIDEO_MODE)[0] == 0x13, BOOT_DEADLINE_S, "mode 13h",
                 seen=lambda: (qemu.bios_data(BDA_VIDEO_MODE)[0], qemu.screen_text()))
        logo = logo_pixels()
        self.assertGreater(len(logo), 1000)

        def logo_shown():
            window = qemu.memory(WINDOW, 64000)
            return all(window[offset] == colour for offset, colour in logo.items())

        wait_for(logo_shown, DEADLINE_S, "the logo at its place")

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



class ShippedImage(BootedImage):
    """starfield.img and starfield-usb.img as a user boots them: the logo in
    mode 13h, then on a key the credit line on the text screen, the key left
    in the BIOS buffer and the machine halted with interrupts on."""

    def test_a_key_ends_it_on_the_credit_line_and_stays_in_the_buffer(self):
        cases = [("starfield.img", "floppy"), ("starfield.img", "ide"),
                 ("starfield-usb.img", "floppy"), ("starfield-usb.img", "ide"),
                 ("starfield-usb.img", "usb")]
        for name, drive in cases:
            if name not in built_images():
                continue
            with self.subTest(image=name, drive=drive):
                with self.boot_to_the_logo(drive, os.path.join(BUILD, name)) as qemu:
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


class OverwrittenParameterBlock(BootedImage):
    """A BIOS that writes a FAT32 stick's parameter block over the image's
    (0Bh..59h) as it boots it: the code after it runs all the same, from a
    floppy and from a USB stick."""

    def test_the_demo_runs(self):
        with open(os.path.join(BUILD, "starfield.img"), "rb") as f:
            data = bytearray(f.read())
        block = fat32_parameter_block()
        self.assertEqual(0x0B + len(block), 0x5A)
        data[0x0B:0x5A] = block
        image = os.path.join(self.dir, "overwritten.img")
        with open(image, "wb") as f:
            f.write(data)
        for drive in ("floppy", "usb"):
            with self.subTest(drive=drive):
                with self.boot_to_the_logo(drive, image) as qemu:
                    qemu.monitor("sendkey a")
                    self.wait_for_text_screen(qemu, [CREDIT_LINE, ""])


class BootMenu(BootedImage):
    """Picked in the BIOS's boot menu: the keys typed there, before the demo
    runs (the Enter after the disk's number), do not end it; a key typed
    while it runs does, and only that key is left in the buffer."""

    def test_only_a_key_typed_while_it_runs_ends_it(self):
        qemu = self.boot(os.path.join(BUILD, "starfield.img"),
                         extra=["-boot", "menu=on,splash-time=60000"])
        wait_for(lambda: "Press ESC for boot menu." in qemu.screen_text(), BOOT_DEADLINE_S,
                 "the boot menu's prompt", seen=qemu.screen_text)
        qemu.monitor("sendkey esc")

        def floppy_entry():
            return next((row for row in qemu.screen_text() if row.endswith("Floppy [drive A]")),
                        None)

        wait_for(floppy_entry, DEADLINE_S, "the boot menu", seen=qemu.screen_text)
        # The number and an Enter both reach the BIOS before it boots.
        qemu.press_keys_at_once(floppy_entry().split(".")[0], "ret")
        self.wait_for_the_logo(qemu)

        # Frames go on in mode 13h.
        first = qemu.memory(WINDOW, 64000)
        wait_for(lambda: qemu.memory(WINDOW, 64000) != first, DEADLINE_S, "another frame")
        self.assertEqual(qemu.bios_data(BDA_VIDEO_MODE)[0], 0x13)
        self.assertEqual(self.keys_in_the_buffer(qemu), [])

        qemu.monitor("sendkey a")
        self.wait_for_text_screen(qemu, [CREDIT_LINE, ""])
        self.assertEqual(self.keys_in_the_buffer(qemu), [(SCAN_CODE_A, ASCII_A)])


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
        # disk fails them: the boot sector sees the missing end either way,
        # also by cylinder, head and sector on a BIOS without the extensions.
        for drive, extensions in (("floppy", True), ("ide", True), ("ide", False)):
            with self.subTest(drive=drive, extensions=extensions):
                boot = self.boot if extensions else self.boot_without_disk_extensions
                with boot(image, drive=drive) as qemu:

                    def message_shown():
                        return any(qemu.text_row(r).startswith("Disk read error")
                                   for r in range(25))

                    wait_for(message_shown, BOOT_DEADLINE_S, "the read error on the screen",
                             seen=lambda: [qemu.text_row(r) for r in range(25) if qemu.text_row(r)])
                    BootedImage.assert_halted_with_interrupts_on(self, qemu)


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main()
