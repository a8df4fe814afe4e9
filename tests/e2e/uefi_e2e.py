#!/usr/bin/env python3
"""starfield.img booted by UEFI firmware in QEMU (TCG, no display): EDK2's
OVMF on x86-64 as a SATA disk and as a USB stick on xHCI, its arm64 build on
QEMU's virt machine as a virtio disk. The picture is read back through QMP's
screendump, the text screen read from it by the glyphs of the build's VGA
font; keys go in through QMP's send-key.

Usage: uefi_e2e.py BUILD_DIR [unittest arguments]
"""
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "helpers"))
from raw_frames import capture_raw
from uefi_machine import (BOOT_DEADLINE_S, CREDIT_LINE, FIRMWARE, MACHINE, Qemu, font_glyphs,
                          logo_colours, logo_misses, wait_for_text, wait_for_the_logo)
from waiting import DEADLINE_S, wait_for

BUILD = None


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
        qemu = Qemu(BUILD, self.directory, arch, drive, **options)
        self.addCleanup(qemu.close)
        return qemu


class UefiBoot(UefiTest):
    """starfield.img as a user boots it."""

    logo = None
    glyphs = None

    @classmethod
    def setUpClass(cls):
        cls.logo = logo_colours(BUILD)
        cls.glyphs = font_glyphs(BUILD)

    def logo_misses(self, qemu):
        return logo_misses(qemu, self.logo)

    def wait_for_the_logo(self, qemu):
        wait_for_the_logo(qemu, self.logo)

    def wait_for_text(self, qemu, *rows):
        wait_for_text(qemu, self.glyphs, *rows)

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
