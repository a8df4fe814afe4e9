#!/usr/bin/env python3
"""starfield-usb.img booted by UEFI firmware in QEMU through Debian's signed
shim: with Secure Boot on and Microsoft's keys enrolled (OVMF's secboot
build, which needs SMM and secure flash), where shim refuses the demo until
its hash is enrolled in MokManager, as a user does once; and with Secure
Boot off, where shim starts it unchecked. MokManager is driven through
QMP's send-key and read from the serial console, which the firmware
mirrors; the demo's logo and text screen from the screen.

Usage: secure_boot_e2e.py BUILD_DIR [unittest arguments]
"""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "helpers"))
from uefi_machine import (BOOT_DEADLINE_S, CREDIT_LINE, FIRMWARE, MACHINE, Qemu, font_glyphs,
                          logo_colours, logo_misses, wait_for_text, wait_for_the_logo)
from waiting import DEADLINE_S, wait_for

BUILD = None
IMAGE = "starfield-usb.img"
SECURE_BOOT_FIRMWARE = ("/usr/share/OVMF/OVMF_CODE_4M.secboot.fd",
                        "/usr/share/OVMF/OVMF_VARS_4M.ms.fd")
SECURE_BOOT_MACHINE = [
    "qemu-system-x86_64", "-machine", "q35,smm=on", "-m", "256",
    "-global", "driver=cfi.pflash01,property=secure,value=on",
    # No network boot to fall back on when the disk's loader is refused.
    "-nic", "none"]
REFUSAL = "Verification failed: (0x1A) Security Violation"
MOK_PROMPT = "Press any key to perform MOK management"
SECOND_STAGE = "grubx64.efi"


class ShimTest(unittest.TestCase):
    """What the tests of starfield-usb.img share."""

    logo = None

    @classmethod
    def setUpClass(cls):
        if not os.path.exists(os.path.join(BUILD, IMAGE)):
            raise unittest.SkipTest(f"the build made no {IMAGE}: shim's files were not there "
                                    "(tools/setup test unpacks them)")
        cls.logo = logo_colours(BUILD)
        cls.glyphs = font_glyphs(BUILD)

    def boot(self, arch, drive, firmware=None, machine=None):
        code = (firmware or FIRMWARE[arch])[0]
        command = (machine or MACHINE[arch])[0]
        if not os.path.exists(code) or not shutil.which(command):
            self.skipTest(f"no {code} or {command}")
        directory = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, directory, ignore_errors=True)
        qemu = Qemu(BUILD, directory, arch, drive, image_name=IMAGE, firmware=firmware,
                    machine=machine)
        self.addCleanup(qemu.close)
        return qemu

    def wait_for_console(self, qemu, what, condition):
        return wait_for(lambda: condition(qemu.console()), BOOT_DEADLINE_S, what,
                        seen=lambda: str(qemu.console()), interval_s=0.1)

    def choose(self, qemu, item):
        """Moves MokManager's (or shim's) menu on the screen to `item`, once
        it is there, and takes it. Each key is pressed once the screen shows
        the last one's effect, so that none is lost to a slow redraw; a menu
        is read only whole, with one item chosen, never halfway through a
        redraw."""
        def menu():
            listed = qemu.console().items()
            chosen = [name for name, on in listed if on]
            return listed if item in dict(listed) and len(chosen) == 1 else None

        listed = self.wait_for_console(qemu, f"{item!r} in a menu", lambda _: menu())
        for _ in range(len(listed)):
            names = [name for name, _ in listed]
            chosen = next(name for name, on in listed if on)
            if chosen == item:
                qemu.press("ret")
                return
            qemu.press("down" if names.index(item) > names.index(chosen) else "up")
            before = listed
            listed = wait_for(lambda: (now := menu()) and now != before and now, DEADLINE_S,
                              f"the menu to move towards {item!r}",
                              seen=lambda: qemu.console().items(), interval_s=0.1)
        self.fail(f"{item!r} never chosen: {listed}")


class SecureBoot(ShimTest):
    """Secure Boot on, Microsoft's keys enrolled: the firmware starts shim,
    signed by Microsoft; shim refuses the unsigned demo and starts
    MokManager, signed by Debian's key that shim carries; there the demo's
    hash is enrolled from the disk, and after the reset shim starts it."""

    def into_mok_manager(self):
        """A machine booted with Secure Boot on, taken past shim's refusal
        of the demo into MokManager, whose menu is coming up."""
        qemu = self.boot("x86_64", "sata", SECURE_BOOT_FIRMWARE, SECURE_BOOT_MACHINE)
        self.wait_for_console(qemu, repr(REFUSAL), lambda console: console.shows(REFUSAL))
        self.choose(qemu, "OK")
        # A 10-second countdown, after which MokManager goes back to shim.
        self.wait_for_console(qemu, repr(MOK_PROMPT), lambda console: console.shows(MOK_PROMPT))
        qemu.press("spc")
        return qemu

    def test_enrolling_the_demos_hash_lets_it_boot(self):
        qemu = self.into_mok_manager()
        self.assertEqual([name for name, _ in self.wait_for_console(
            qemu, "MokManager's menu",
            lambda console: "Enroll hash from disk" in dict(console.items()) and
            console.items())],
            ["Continue boot", "Enroll key from disk", "Enroll hash from disk"])
        for item in ["Enroll hash from disk", "STARFIELD", "EFI/", "BOOT/", SECOND_STAGE,
                     "Continue", "Yes", "Reboot"]:
            with self.subTest(item=item):
                self.choose(qemu, item)
        # Enrolled: shim checks the demo against the list and starts it
        # without a word.
        rebooted_at = len(qemu.serial_text())
        wait_for_the_logo(qemu, self.logo)
        self.assertNotIn("Verification failed", qemu.serial_text()[rebooted_at:])
        qemu.press("a")
        wait_for_text(qemu, self.glyphs, CREDIT_LINE)

    def test_without_enrolment_shim_refuses_the_demo_again(self):
        # Back from MokManager with nothing enrolled, the machine starts
        # over: shim, its refusal, and never the demo.
        qemu = self.into_mok_manager()
        refusals = qemu.serial_text().count(REFUSAL)
        self.choose(qemu, "Continue boot")
        wait_for(lambda: qemu.serial_text().count(REFUSAL) > refusals, BOOT_DEADLINE_S,
                 "the refusal again", seen=lambda: str(qemu.console()), interval_s=0.2)
        self.assertTrue(logo_misses(qemu, self.logo))


class WithoutSecureBoot(ShimTest):
    """Secure Boot off: shim starts its second stage unchecked on x86-64; on
    arm64 the firmware starts BOOTAA64.EFI, the demo itself."""

    def test_the_demo_starts(self):
        for arch, drive in [("x86_64", "usb"), ("aarch64", "virtio")]:
            with self.subTest(arch=arch, drive=drive):
                qemu = self.boot(arch, drive)
                wait_for_the_logo(qemu, self.logo)
                qemu.press("a")
                wait_for_text(qemu, self.glyphs, CREDIT_LINE)
                qemu.close()


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main()
