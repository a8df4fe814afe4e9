#!/usr/bin/env python3
"""Everything that runs before the CPU check must run on an 8086, so that an
older PC says it needs a 386 rather than crash: the DOS program's start-up,
and the bare PC's boot sector and start-up. Read from the built objects'
disassembly between their symbols, with no emulator.

Usage: start_up_8086_test.py BUILD_DIR [unittest arguments]
"""
import collections
import os
import subprocess
import sys
import unittest

BUILD = None

# Size and segment prefixes the 8086 lacks, two-byte opcodes, and the
# 80186's additions (push immediate, shifts by an immediate, pusha/popa,
# bound, ins/outs, imul immediate, enter/leave).
NEWER_THAN_8086 = {0x66, 0x67, 0x64, 0x65, 0x0F, 0x68, 0x6A, 0xC0, 0xC1, 0x60, 0x61, 0x62, 0x69,
                   0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0xC8, 0xC9}

# The code from `start` up to `end` in `section` of the object built from
# `source` for `product` (its folder in the build tree); at least `least`
# instructions, so that a range that lost its code does not pass empty.
Range = collections.namedtuple("Range", "product source section start end least")

RANGES = [
    Range("dos/STARFLD", "src/platform/dos/dos_start.S", ".start", "_start", "cpu_checked", 21),
    # The boot sector's data (its parameter block, its message, the disk
    # address packet) is no code: the jump over the parameter block, then
    # the code after it.
    Range("bare/starfield-bios", "src/platform/bare/boot.S", ".boot", "boot_start", "oem_name", 2),
    Range("bare/starfield-bios", "src/platform/bare/boot.S", ".boot", "boot_code", "read_error", 20),
    Range("bare/starfield-bios", "src/platform/bare/bare_start.S", ".start", "_start", "cpu_checked",
          20),
]


def instructions(path, section, start_symbol, end_symbol):
    """[address, bytes, mnemonic...] of each instruction in the range, as
    objdump shows it in 8086 mode."""
    symbols = dict(reversed(line.split()[::2]) for line in subprocess.run(
        ["nm", path], capture_output=True, text=True, check=True).stdout.splitlines()
        if len(line.split()) == 3)
    listing = subprocess.run(
        ["objdump", "-d", "-m", "i8086", "--start-address", hex(int(symbols[start_symbol], 16)),
         "--stop-address", hex(int(symbols[end_symbol], 16)), "-j", section, path],
        capture_output=True, text=True, check=True).stdout
    return [line.split("\t") for line in listing.splitlines()
            if line.startswith(" ") and "\t" in line]


class StartUpCode(unittest.TestCase):
    def test_code_before_the_cpu_check_is_8086_code(self):
        for case in RANGES:
            with self.subTest(**case._asdict()):
                path = os.path.join(BUILD, case.product, case.source + ".o")
                found = instructions(path, case.section, case.start, case.end)
                self.assertGreaterEqual(len(found), case.least, found)
                for address, code, *instruction in found:
                    self.assertFalse(int(code.split()[0], 16) in NEWER_THAN_8086,
                                     f"{case.source} at {address.strip()} {code.strip()}: "
                                     f"{' '.join(instruction)} is not 8086 code")


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
