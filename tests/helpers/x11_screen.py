"""What the end-to-end tests share to look at an X screen: an Xvfb server of
their own, screenshots of a window, and its pixels."""
import os
import select
import subprocess


def level8(v):
    """A 6-bit DAC level as the 8-bit channel a screen shows."""
    return (v << 2) | (v >> 4)


class Xvfb:
    """An X server of its own, on the first free display."""

    def __init__(self, size="1280x1024", open_to_all=False, without=()):
        """open_to_all: any local user may connect, not only this one;
        without: extensions the server leaves out ("MIT-SHM")."""
        r, w = os.pipe()
        # -noreset: by default the server starts itself over whenever its
        # last client leaves, and refuses a client that comes meanwhile, as
        # the next test's program often does.
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), *(["-ac"] if open_to_all else []), "-screen", "0",
             size + "x24", "-nolisten", "tcp", "-noreset",
             *(arg for name in without for arg in ("-extension", name))],
            pass_fds=[w], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([r], [], [], 10)
            if not ready:
                raise RuntimeError("Xvfb did not start")
            number += os.read(r, 16)
        os.close(r)
        self.display = ":" + number.decode().strip()

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def xdotool(display, *args, timeout=20):
    return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display),
                          capture_output=True, text=True, timeout=timeout, check=True).stdout


def screenshot(display, window):
    """(width, height, rgb bytes) of a window."""
    ppm = subprocess.run(["import", "-display", display, "-window", window, "-depth", "8", "ppm:-"],
                         capture_output=True, timeout=20, check=True).stdout
    parts = ppm.split(maxsplit=4)
    width, height = int(parts[1]), int(parts[2])
    return width, height, parts[4][-width * height * 3:]


def pixel(shot, x, y):
    width, _, rgb = shot
    i = (y * width + x) * 3
    return tuple(rgb[i:i + 3])
