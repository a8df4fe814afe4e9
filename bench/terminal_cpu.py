#!/usr/bin/env python3
"""The share of one core that starfield takes with the terminal as its
screen, paced at 70.086 frames/s for ten seconds in a pseudo-terminal of
160 x 50 cells of 8 x 16 pixels whose other end reads and drops what it is
sent, as a fast terminal would. Also the bytes it is sent per second.

Usage: terminal_cpu.py STARFIELD [symbols|kitty|sixel ...]
"""
import fcntl
import os
import pty
import select
import struct
import subprocess
import sys
import termios
import time

SECONDS = 10


def measure(starfield, graphics):
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 160, 1280, 800))
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(COLORTERM="truecolor", STARFIELD_TERMINAL_GRAPHICS=graphics)

    def own_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    proc = subprocess.Popen([starfield], stdin=slave, stdout=slave, stderr=subprocess.DEVNULL,
                            env=env, preexec_fn=own_terminal)
    received, start = 0, time.monotonic()
    while time.monotonic() - start < SECONDS:
        if select.select([master], [], [], 0.1)[0]:
            received += len(os.read(master, 1 << 16))
    proc.terminate()
    while True:
        if select.select([master], [], [], 0.1)[0]:
            os.read(master, 1 << 16)
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            break
    os.close(master)
    os.close(slave)
    if os.waitstatus_to_exitcode(status) != 128 + 15:
        sys.exit(f"terminal_cpu: starfield ended with status {os.waitstatus_to_exitcode(status)}")
    cpu = (usage.ru_utime + usage.ru_stime) / SECONDS * 100
    print(f"| {graphics} | {cpu:.0f} % | {received / SECONDS / 1024:.0f} KiB/s |")


if __name__ == "__main__":
    print("| Terminal graphics, 160 x 50 cells of 8 x 16 pixels, 70.086 frames/s | Share of one core | Sent |")
    print("|---|---:|---:|")
    for graphics in sys.argv[2:] or ["symbols", "kitty", "sixel"]:
        measure(sys.argv[1], graphics)
