"""The disk images booted by UEFI firmware in QEMU (TCG, no display), as the
end-to-end tests drive them: EDK2's OVMF on x86-64, its arm64 build on
QEMU's virt machine. The picture is read back through QMP's screendump and
held against the logo, and the PC's text screen read from it by the glyphs
of the build's VGA font; keys go in through QMP's send-key; the firmware's
own text console is read from the serial port, which it mirrors, through a
model of the terminal it draws on."""
import json
import os
import re
import shutil
import socket
import subprocess

from raw_frames import WINDOW_BYTES, capture_raw
from waiting import DEADLINE_S, wait_for

CREDIT_LINE = "Coded by Orvalix"
LOGO_LEFT, LOGO_TOP, LOGO_WIDTH, LOGO_HEIGHT = 81, 70, 141, 38
# Firmware under TCG on a busy machine takes a while to reach the disk.
BOOT_DEADLINE_S = 9 * DEADLINE_S

# Code and the variables' template, by architecture.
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


def logo_colours(build):
    """{(x, y): (r, g, b)} of the logo's opaque pixels in 8-bit colour: where
    two runs from different clocks agree inside the logo's rectangle, as the
    stars do not, coloured by the DAC as every front end colours it.
    starfield-capture from BUILD_DIR `build` draws the runs."""
    first, second = capture_raw(build, "01:02:03.04", 5), capture_raw(build, "13:14:15.16", 9)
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


def logo_misses(qemu, logo):
    """The pixels of `logo` (logo_colours) not shown in their colour at their
    place of the 4:3 picture on `qemu`'s screen, sampled at the middle of
    each pixel's block."""
    width, height, rgb = qemu.screen()
    left, top, w, h = picture_rectangle(width, height)
    misses = []
    for (x, y), colour in logo.items():
        sx = left + (2 * x + 1) * w // 640
        sy = top + (2 * y + 1) * h // 400
        at = (sy * width + sx) * 3
        if tuple(rgb[at:at + 3]) != colour:
            misses.append((x, y))
    return misses


def wait_for_the_logo(qemu, logo):
    wait_for(lambda: not logo_misses(qemu, logo), BOOT_DEADLINE_S,
             "the logo at 4:3, centred, in its colours",
             seen=lambda: f"{len(logo_misses(qemu, logo))} of {len(logo)} pixels missed",
             interval_s=1.0)


def font_glyphs(build):
    """{16 rows of a glyph: its character} of BUILD_DIR `build`'s VGA font,
    the cursor's lines (14 and 15) left out."""
    with open(os.path.join(build, "generated", "vga_font.h"), encoding="ascii") as f:
        rows = re.findall(r"\{((?:0x[0-9A-F]{2}, ){15}0x[0-9A-F]{2})\}", f.read())
    assert len(rows) == 95, len(rows)
    return {tuple(int(v, 16) for v in row.split(", ")[:14]): chr(32 + i)
            for i, row in enumerate(rows)}


def wait_for_text(qemu, glyphs, *rows):
    """Waits for the PC's text screen on `qemu`'s screen to show `rows` at
    its top (read with font_glyphs' `glyphs`)."""
    wait_for(lambda: qemu.text_rows(glyphs, len(rows)) == list(rows), DEADLINE_S,
             f"the text screen's rows {rows}",
             seen=lambda: qemu.text_rows(glyphs, len(rows)), interval_s=0.5)


class Qemu:
    """One firmware boot of a copy of BUILD_DIR `build`'s image, driven
    through QMP. `firmware` (code, variables' template) and `machine` (the
    command line's start) default to the architecture's; `extra` goes at
    the command line's end."""

    def __init__(self, build, directory, arch, drive, image_name="starfield.img", extra=(),
                 firmware=None, machine=None):
        self.directory = directory
        self.image = image = os.path.join(directory, image_name)
        shutil.copyfile(os.path.join(build, image_name), image)
        code, variables = firmware or FIRMWARE[arch]
        own_variables = os.path.join(directory, "vars.fd")
        shutil.copyfile(variables, own_variables)
        self.serial = os.path.join(directory, "serial.log")
        sock = os.path.join(directory, "qmp.sock")
        self.process = subprocess.Popen(
            (machine or MACHINE[arch]) + [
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
        block, lit where brighter than half, each cell read as the glyph of
        font_glyphs' `glyphs` it matches ('?' for none)."""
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

    def console(self):
        """The firmware's text console as the serial port's terminal shows
        it now."""
        terminal = Terminal()
        terminal.feed(self.serial_text())
        return terminal

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.socket.close()
        self.reader.close()
        self.process.stderr.close()


class Terminal:
    """What EDK2's serial terminal (its VT100 and PC-ANSI output) shows:
    characters with the background each was written on, as its
    applications' menus mark the chosen item by its background. Only the
    sequences the firmware and shim's tools send are followed: cursor
    moves, clearing the screen, colours; other sequences are skipped. The
    box-drawing characters (code page 437's upper half) read as "#"."""

    COLUMNS, ROWS = 100, 31
    SEQUENCE = re.compile(r"\x1b\[([0-9;=?]*)([A-Za-z])")
    BLACK = 40

    def __init__(self):
        self.background = self.BLACK
        self.row = self.column = 0
        self._clear()

    def _clear(self):
        self.cells = [self._blank_row() for _ in range(self.ROWS)]

    def _blank_row(self):
        return [(" ", self.BLACK)] * self.COLUMNS

    def feed(self, text):
        at = 0
        while at < len(text):
            character = text[at]
            if character == "\x1b":
                sequence = self.SEQUENCE.match(text, at)
                if not sequence:
                    return  # the rest of it is still to come
                self._follow(*sequence.groups())
                at = sequence.end()
                continue
            if character == "\r":
                self.column = 0
            elif character == "\n":
                self.row += 1
                if self.row == self.ROWS:
                    self.cells = self.cells[1:] + [self._blank_row()]
                    self.row -= 1
            elif character == "\b":
                self.column = max(self.column - 1, 0)
            else:
                if self.row < self.ROWS and self.column < self.COLUMNS:
                    shown = character if " " <= character < "\x7f" else "#"
                    self.cells[self.row][self.column] = (shown, self.background)
                self.column += 1
            at += 1

    def _follow(self, arguments, command):
        numbers = [int(n) for n in arguments.split(";") if n.isdigit()]
        if command == "H":
            row, column = numbers if len(numbers) == 2 else (1, 1)
            self.row, self.column = row - 1, column - 1
        elif command == "J":
            self._clear()
        elif command == "m":
            for number in numbers or [0]:
                if number == 0:
                    self.background = self.BLACK
                elif 40 <= number <= 47:
                    self.background = number

    def rows(self):
        return ["".join(c for c, _ in row).rstrip() for row in self.cells]

    def shows(self, text):
        return any(text in row for row in self.rows())

    def items(self):
        """The boxed items on the screen ("# Continue boot #" rows), top to
        bottom: each item's text, and whether it is the chosen one, written
        on black where the others are on the menu's colour."""
        found = []
        for row in self.cells:
            text = "".join(c for c, _ in row)
            boxed = re.search(r"#\s*([^#]*?)\s*#\s*#\s*$", text.rstrip())
            if not boxed or not boxed.group(1):
                continue
            start = boxed.start(1)
            backgrounds = {b for _, b in row[start:boxed.end(1)]}
            found.append((boxed.group(1), backgrounds == {self.BLACK}))
        return found

    def __str__(self):
        return "\n".join(row for row in self.rows() if row.strip(" #"))
