#!/usr/bin/env python3
"""starfield.img booted by UEFI firmware in QEMU (TCG, no display): EDK2's
OVMF on x86-64 as a SATA disk and as a USB stick on xHCI, its arm64 build on
QEMU's virt machine as a virtio disk. The picture is read back through QMP's
screendump, the text screen read from it by the glyphs of the build's VGA
font; keys go in through QMP's send-key.

Usage: uefi_e2e.py BUILD_DIR [unittest arguments]
"""
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "helpers"))
from raw_frames import WINDOW_BYTES, capture_raw
from waiting import DEADLINE_S, wait_for

BUILD = None
CREDIT_LINE = "Coded by Orvalix"
LOGO_LEFT, LOGO_TOP, LOGO_WIDTH, LOGO_HEIGHT = 81, 70, 141, 38
# Firmware under TCG on a busy machine takes a while to reach the disk.
BOOT_DEADLINE_S = 9 * DEADLINE_S

FIRMWARE = {
    "x86_64": ("/usr/share/OVMF/OVMF_CODE_4M.fd", "/usr/share/OVMF/OVMF_VARS_4M.fd"),
    "aarch64": ("/usr/share/AAVMF/AAVMF_CODE.fd", "/usr/share/AAVMF/AAVMF_VARS.fd"),
}
MACHINE = {
    "x86_64": ["qemu-system-x86_64", "-machine", "q35", "-m", "256"],
    # virtio-gpu's graphics output has no linear frame buffer: Blt only.
    "aarch64": ["qemu-system-aarch64", "-machine", "virt", "-cpu", "cortex-a57", "-m", "512",
                "-device", "virtio-gpu-pci", "-device", "qemu-xhci", "-device", "usb-kbd"],
}
DRIVE = {
    "sata": ["-device", "ide-hd,drive=disk,bus=ide.0"],
    "usb": ["-device", "qemu-xhci,id=xhci", "-device", "usb-storage,drive=disk,bus=xhci.0"],
    "virtio": ["-device", "virtio-blk-pci,drive=disk"],
}


def read_ppm(path):
    """(width, height, rgb bytes) of a binary PPM, as QEMU's screendump
    writes it."""
    with open(path, "rb") as f:
        data = f.read()
    fields, position = [], 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    return int(fields[1]), int(fields[2]), data[position + 1:]


def picture_rectangle(width, height):
    """The largest 4:3 rectangle of a width x height screen, centred: left,
    top, width, height."""
    if width * 3 >= height * 4:
        w, h = height * 4 // 3, height
    else:
        w, h = width, width * 3 // 4
    return (width - w) // 2, (height - h) // 2, w, h


def logo_colours():
    """{(x, y): (r, g, b)} of the logo's opaque pixels in 8-bit colour: where
    two runs from different clocks agree inside the logo's rectangle, as the
    stars do not, coloured by the DAC as every front end colours it."""
    first, second = capture_raw(BUILD, "01:02:03.04", 5), capture_raw(BUILD, "13:14:15.16", 9)
    dac = first[WINDOW_BYTES:]

    def eight_bit(level):
        return level << 2 | level >> 4

    pixels = {}
    for y in range(LOGO_TOP, LOGO_TOP + LOGO_HEIGHT):
        for x in range(LOGO_LEFT, LOGO_LEFT + LOGO_WIDTH):
            index = first[y * 320 + x]
            if index == second[y * 320 + x] != 0:
                pixels[(x, y)] = tuple(eight_bit(dac[index * 3 + c]) for c in range(3))
    return pixels


def font_glyphs():
    """{16 rows of a glyph: its character} of the build's VGA font, the
    cursor's lines (14 and 15) left out."""
    with open(os.path.join(BUILD, "generated", "vga_font.h"), encoding="ascii") as f:
        rows = re.findall(r"\{((?:0x[0-9A-F]{2}, ){15}0x[0-9A-F]{2})\}", f.read())
    assert len(rows) == 95, len(rows)
    return {tuple(int(v, 16) for v in row.split(", ")[:14]): chr(32 + i)
            for i, row in enumerate(rows)}


class Qemu:
    """One firmware boot of a copy of the image, driven through QMP."""

    def __init__(self, directory, arch, drive, image_name="starfield.img", extra=()):
        self.directory = directory
        self.image = image = os.path.join(directory, image_name)
        shutil.copyfile(os.path.join(BUILD, image_name), image)
        code, variables = FIRMWARE[arch]
        own_variables = os.path.join(directory, "vars.fd")
        shutil.copyfile(variables, own_variables)
        self.serial = os.path.join(directory, "serial.log")
        sock = os.path.join(directory, "qmp.sock")
        self.process = subprocess.Popen(
            MACHINE[arch] + [
                "-drive", f"if=pflash,format=raw,readonly=on,file={code}",
                "-drive", f"if=pflash,format=raw,file={own_variables}",
                "-drive", f"file={image},format=raw,if=none,id=disk", *DRIVE[drive],
                "-display", "none", "-serial", f"file:{self.serial}",
                "-qmp", f"unix:{sock},server=on,wait=off", *extra],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.socket = wait_for(lambda: self._connect(sock), DEADLINE_S, "QEMU's QMP socket")
        self.reader = self.socket.makefile("r")
        self.reader.readline()  # the greeting
        self.command("qmp_capabilities")
        self.shots = 0

    def _connect(self, path):
        if self.process.poll() is not None:
            raise AssertionError(f"QEMU ended: {self.process.stderr.read().decode()}")
        s = socket.socket(socket.AF_UNIX)
        try:
            s.connect(path)
            return s
        except OSError:
            s.close()
            return None

    def command(self, name, **arguments):
        self.socket.sendall(json.dumps({"execute": name, "arguments": arguments}).encode() + b"\n")
        while True:
            answer = json.loads(self.reader.readline())
            if "error" in answer:
                raise AssertionError(f"QMP {name}: {answer['error']}")
            if "return" in answer:
                return answer["return"]

    def press(self, *keys):
        """Keys held together, by QEMU's names (ctrl, pause, a, ret)."""
        self.command("send-key", keys=[{"type": "qcode", "data": k} for k in keys])

    def screen(self):
        self.shots += 1
        path = os.path.join(self.directory, f"screen{self.shots}.ppm")
        self.command("screendump", filename=path)
        return read_ppm(path)

    def text_rows(self, glyphs, rows=3):
        """The first `rows` rows of the PC's text screen as the 4:3 picture
        shows it: its 640 x 400 pixels sampled at the middle of each one's
        block, lit where brighter than half, each cell read as the glyph it
        matches ('?' for none)."""
        width, height, rgb = self.screen()
        left, top, w, h = picture_rectangle(width, height)

        def lit(x, y):
            at = ((top + (2 * y + 1) * h // 800) * width + left + (2 * x + 1) * w // 1280) * 3
            return max(rgb[at:at + 3]) > 0x80

        text = []
        for row in range(rows):
            line = ""
            for column in range(80):
                glyph = tuple(sum(0x80 >> bit for bit in range(8)
                                  if lit(column * 8 + bit, row * 16 + line_y))
                              for line_y in range(14))
                line += glyphs.get(glyph, "?")
            text.append(line.rstrip())
        return text

    def wait_for_power_off(self):
        wait_for(lambda: self.process.poll() is not None, BOOT_DEADLINE_S,
                 "the machine powered off", interval_s=0.2)

    def volume_file(self, name):
        """The file `name` in the root of the image's volume, or None."""
        read = subprocess.run(["mtype", "-i", self.image, f"::/{name}"], capture_output=True)
        return read.stdout if read.returncode == 0 else None

    def serial_text(self):
        with open(self.serial, "rb") as f:
            return f.read().decode("latin-1")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.socket.close()
        self.reader.close()
        self.process.stderr.close()


class UefiTest(unittest.TestCase):
    """What the tests of the images under UEFI share."""

    def setUp(self):
        if not os.path.exists(os.path.join(BUILD, "uefi", "BOOTX64.EFI")):
            self.skipTest("the build made no UEFI applications")
        self.directory = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.directory, ignore_errors=True)

    def boot(self, arch, drive, **options):
        firmware = FIRMWARE[arch][0]
        if not os.path.exists(firmware) or not shutil.which(MACHINE[arch][0]):
            self.skipTest(f"no {firmware} or {MACHINE[arch][0]}")
        qemu = Qemu(self.directory, arch, drive, **options)
        self.addCleanup(qemu.close)
        return qemu


class UefiBoot(UefiTest):
    """starfield.img as a user boots it."""

    logo = None
    glyphs = None

    @classmethod
    def setUpClass(cls):
        cls.logo = logo_colours()
        cls.glyphs = font_glyphs()

    def logo_misses(self, qemu):
        """The logo's pixels not shown in their colour at their place of the
        4:3 picture, sampled at the middle of each pixel's block."""
        width, height, rgb = qemu.screen()
        left, top, w, h = picture_rectangle(width, height)
        misses = []
        for (x, y), colour in self.logo.items():
            sx = left + (2 * x + 1) * w // 640
            sy = top + (2 * y + 1) * h // 400
            at = (sy * width + sx) * 3
            if tuple(rgb[at:at + 3]) != colour:
                misses.append((x, y))
        return misses

    def wait_for_the_logo(self, qemu):
        wait_for(lambda: not self.logo_misses(qemu), BOOT_DEADLINE_S,
                 "the logo at 4:3, centred, in its colours",
                 seen=lambda: f"{len(self.logo_misses(qemu))} of {len(self.logo)} pixels missed",
                 interval_s=1.0)

    def wait_for_text(self, qemu, *rows):
        """Waits for the text screen to show `rows` at its top."""
        wait_for(lambda: qemu.text_rows(self.glyphs, len(rows)) == list(rows), DEADLINE_S,
                 f"the text screen's rows {rows}",
                 seen=lambda: qemu.text_rows(self.glyphs, len(rows)), interval_s=0.5)

    def test_x86_64_sata_disk_a_key_before_the_start_is_not_for_the_demo(self):
        # A key typed as the firmware loads the application waits in the
        # firmware's buffer when the demo starts, as the boot menu's Enter
        # would; the demo drops it, as the BIOS path does.
        qemu = self.boot("x86_64", "sata")
        wait_for(lambda: "BdsDxe: loading" in qemu.serial_text(), BOOT_DEADLINE_S,
                 "the firmware loading the application", interval_s=0.005,
                 seen=lambda: qemu.serial_text()[-300:])
        qemu.press("a")
        self.wait_for_the_logo(qemu)
        time.sleep(2)
        self.assertEqual(self.logo_misses(qemu), [], "the demo ran on")
        qemu.press("a")
        self.wait_for_text(qemu, CREDIT_LINE, "", "")
        # The text screen stays until a key, which returns to the firmware:
        # with no other boot entry, its own menu or shell.
        time.sleep(1)
        self.assertEqual(qemu.text_rows(self.glyphs), [CREDIT_LINE, "", ""])
        qemu.press("a")
        wait_for(lambda: qemu.text_rows(self.glyphs) != [CREDIT_LINE, "", ""], DEADLINE_S,
                 "the firmware's screen after a key", interval_s=0.5)

    def test_x86_64_usb_stick_ctrl_break(self):
        qemu = self.boot("x86_64", "usb")
        self.wait_for_the_logo(qemu)
        qemu.press("ctrl", "pause")
        self.wait_for_text(qemu, CREDIT_LINE, "^C", "")

    def test_aarch64_virtio_disk(self):
        qemu = self.boot("aarch64", "virtio")
        self.wait_for_the_logo(qemu)
        qemu.press("a")
        self.wait_for_text(qemu, CREDIT_LINE, "", "")


def fw_cfg_values(clock=None, frames=None):
    values = []
    if clock is not None:
        values += ["-fw_cfg", f"name=opt/starfield/clock,string={clock}"]
    if frames is not None:
        values += ["-fw_cfg", f"name=opt/starfield/frames,string={frames}"]
    return values


class FramesUnderUefi(UefiTest):
    """starfield-frames.img's UEFI applications: the frame after N frames
    from the clock QEMU gives, written to the volume, held against
    starfield-capture --raw's."""

    def run_frames(self, arch, drive, clock=None, frames=None):
        qemu = self.boot(arch, drive, image_name="starfield-frames.img",
                         extra=fw_cfg_values(clock, frames))
        qemu.wait_for_power_off()
        return qemu

    def test_frames_equal_the_capture_tools(self):
        cases = [
            # (arch, drive, clock, frames)
            ("x86_64", "sata", "12:34:56.78", 1),
            ("x86_64", "sata", "23:59:59.99", 700),
            ("aarch64", "virtio", "00:00:00.01", 2),
            ("aarch64", "virtio", "07:08:09.10", 400),
        ]
        for arch, drive, clock, frames in cases:
            with self.subTest(arch=arch, clock=clock, frames=frames):
                qemu = self.run_frames(arch, drive, clock, frames)
                raw = qemu.volume_file("FRAME.RAW")
                self.assertIsNotNone(raw, qemu.volume_file("FRAME.TXT"))
                self.assertTrue(raw == capture_raw(BUILD, clock, frames), "the frames differ")

    def test_without_the_files_one_frame_from_midnight(self):
        qemu = self.run_frames("x86_64", "sata")
        self.assertTrue(qemu.volume_file("FRAME.RAW") == capture_raw(BUILD, "00:00:00.00", 1))

    def test_a_refused_value_is_one_line_naming_it(self):
        cases = [
            # (arch, drive, clock, frames, the line's start)
            ("x86_64", "sata", "25:00:00.00", 1,
             'starfield-frames.img: opt/starfield/clock is "25:00:00.00": not a time of day'),
            ("aarch64", "virtio", "12:00:00.00", "0",
             'starfield-frames.img: opt/starfield/frames is "0": not a count of frames'),
        ]
        for arch, drive, clock, frames, line in cases:
            with self.subTest(arch=arch, clock=clock, frames=frames):
                qemu = self.run_frames(arch, drive, clock, frames)
                self.assertIsNone(qemu.volume_file("FRAME.RAW"))
                text = qemu.volume_file("FRAME.TXT")
                self.assertIsNotNone(text)
                self.assertTrue(text.decode("ascii").startswith(line), text)
                self.assertTrue(text.endswith(b"\r\n"), text)


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main()
