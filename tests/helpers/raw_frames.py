"""starfield-capture --raw's frame, what the DOS and bare-PC frame dumpers
(tests/frame_dumps/) write for comparison: the video window, then the DAC's
red, green and blue 6-bit levels of each entry."""
import os
import subprocess

WINDOW_BYTES = 65536
DAC_BYTES = 256 * 3
RAW_BYTES = WINDOW_BYTES + DAC_BYTES


def capture_raw(build, clock, frames):
    """starfield-capture's --raw, from BUILD_DIR `build`, after `frames`
    frames from `clock` (each given as the option's value, so that one that
    starts with a sign or a blank stays a value)."""
    return subprocess.run(
        [os.path.join(build, "starfield-capture"), f"--clock={clock}", f"--frames={frames}",
         "--raw", "-"], check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
        timeout=60).stdout
