#!/usr/bin/env python3
"""The README's video recipe, run as written but shorter: the video is
1600 x 1200 in a colour format players take, and the scaling makes each
of the PC's pixels an even 5 x 6 block.

Usage: video_recipe_test.py BUILD_DIR
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
BUILD = None
FRAMES = 140


def recipe():
    """The README's one command that pipes starfield-capture into ffmpeg."""
    with open(README) as f:
        lines = [line.strip() for line in f if "| ffmpeg " in line]
    assert len(lines) == 1, lines
    return lines[0]


def run_recipe(command, folder):
    """Runs COMMAND, the README's words, with this build's capture tool, a
    fixed clock and FRAMES frames, in FOLDER."""
    capture = os.path.join(BUILD, "starfield-capture")
    command = re.sub(r"^starfield-capture ", f"{capture} --clock 21:45:30.00 ", command)
    command = re.sub(r"--frames \d+", f"--frames {FRAMES}", command)
    command = command.replace("ffmpeg ", "ffmpeg -nostdin -loglevel error ", 1)
    subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=folder, check=True,
                   capture_output=True, timeout=300)


class VideoRecipe(unittest.TestCase):
    def test_the_video_is_4_by_3_in_even_blocks(self):
        command = recipe()
        self.assertRegex(command, r" (\S+\.mp4)$")
        output = command.rsplit(" ", 1)[1]
        with tempfile.TemporaryDirectory() as folder:
            run_recipe(command, folder)
            probe = subprocess.run(
                ["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
                 "-show_entries", "stream=width,height,pix_fmt,nb_read_frames",
                 "-of", "default=noprint_wrappers=1", os.path.join(folder, output)],
                check=True, capture_output=True, text=True).stdout.split()
            self.assertEqual(sorted(probe), sorted([
                "width=1600", "height=1200", "pix_fmt=yuv420p", f"nb_read_frames={FRAMES}"]))

            # The same scaling into raw frames, which can be compared exactly.
            raw = command.replace("-pix_fmt yuv420p " + output, "-f rawvideo -pix_fmt rgb24 big.rgb")
            self.assertNotEqual(raw, command)
            run_recipe(raw.replace("--rgb -", "--from 138 --rgb -"), folder)
            subprocess.run([os.path.join(BUILD, "starfield-capture"), "--clock", "21:45:30.00",
                            "--frames", str(FRAMES), "--from", "138", "--rgb", "small.rgb"],
                           cwd=folder, check=True, capture_output=True)
            with open(os.path.join(folder, "small.rgb"), "rb") as f:
                small = f.read()
            with open(os.path.join(folder, "big.rgb"), "rb") as f:
                big = f.read()
        frames = FRAMES - 137
        self.assertEqual(len(small), frames * 320 * 200 * 3)
        self.assertEqual(len(big), frames * 1600 * 1200 * 3)
        for frame in range(frames):
            for row in range(200):
                start = (frame * 200 + row) * 320 * 3
                line = b"".join(small[i:i + 3] * 5 for i in range(start, start + 960, 3))
                big_start = (frame * 1200 + row * 6) * 1600 * 3
                for copy in range(6):
                    at = big_start + copy * 1600 * 3
                    if big[at:at + 1600 * 3] != line:
                        self.fail(f"frame {frame + 138}: row {row * 6 + copy} of the video "
                                  f"is not row {row} of the capture in 5-pixel blocks")


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1] + sys.argv[2:], verbosity=2)
