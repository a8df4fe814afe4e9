#!/usr/bin/env python3
"""The desktop program's folders are layers: the POSIX terminal (tty/) at the
bottom, the machine loop (loop/) over it, the screens (sdl/, wayland/,
x11/, terminal/, saver/, and win32/, with window_common/ that the SDL and
Win32 windows share) over that and main.cpp on
top, with the shared front end and the platform below them all. A file includes only from its own
layer or one below, and across folders only by its path from src/, so that
such an include shows in review. The loop is portable but for its posix_*
files, which stand between it and the POSIX layer: a host without POSIX
reuses the rest. Read from the sources' #include lines.

The whole tree's top-level areas are floors in the same way: the platform's
contract and its portable half at the bottom, the demo over it, the machines
that run the demo over that (the emulated PC, and the real PCs' own services
and start-up in platform/pc, dos and bare), then the front ends. An include
that names a header found in several folders is the platform's choice per
target (video_window.h, console_services.h) and is left out.

The screens of pixels (the SDL window, the X picture, the Wayland buffers,
the screensavers, the Win32 windows, UEFI's graphics output) reach their pixels only through the
presenter (front_end/presenter.h): none scales, finds changes or merges
rectangles for itself. The front end's part that the UEFI applications
compile with no C++ library (the sharp scaler under front_end/scaling/, the
presenter, the picture's place and the text screen) stays freestanding, and
the scaler stays whole in its folder.

Usage: layers_test.py [SOURCE_DIR] [unittest arguments]
"""
import os
import re
import sys
import unittest

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

# A folder's layer, from src/: lower numbers lie below. Folders not named
# here (the demo, the capture tool, the DOS and page builds) are not the
# desktop's to order and are left out.
LAYERS = {
    "demo": 0,
    "platform": 0,
    "front_end": 0,
    "desktop/tty": 1,
    "desktop/loop": 2,
    "desktop/sdl": 3,
    "desktop/window_common": 3,  # what the SDL and Win32 windows share, free of either
    "desktop/wayland": 3,
    "desktop/x11": 3,
    "desktop/terminal": 3,
    "desktop/saver": 3,
    "desktop/win32": 3,  # Win32: its own main and screens, over the portable loop
    "desktop": 4,  # main.cpp
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.M)

# Headers of POSIX or of one system's libraries, which the loop's portable
# files do without: a header named here, or any under a folder named here.
SYSTEM_BOUND = ("unistd.h", "poll.h", "signal.h", "termios.h", "fcntl.h", "pthread.h",
                "langinfo.h", "dlfcn.h", "sys/", "X11/", "SDL", "wayland-", "windows.h")


# The top-level areas, from src/: lower numbers lie below; a folder takes its
# nearest named parent's floor.
AREAS = {
    "platform": 0,
    "demo": 1,
    "emulated_pc": 2,
    "platform/pc": 2,
    "platform/dos": 2,
    "platform/bare": 2,
    "front_end": 3,
    "capture": 4,
    "desktop": 4,
    "uefi": 4,
}


def nearest_named(path, table):
    """The folder of `path` (from src/), or its nearest parent, named in
    `table`; None when none is."""
    folder = os.path.dirname(path)
    while folder and folder not in table:
        folder = os.path.dirname(folder)
    return folder or None


def area_of(path):
    """The area (from src/) that `path` (from src/) lies in, or None."""
    return nearest_named(path, AREAS)


def area_faults(src, files):
    """Each include of `files` (paths from src/) that runs up between the
    areas, or joins two areas in a circle: one line each."""
    by_name = {}
    for path in sources(src, ""):
        by_name.setdefault(os.path.basename(path), []).append(path)
    found, edges = [], {}
    for path in files:
        here = area_of(path)
        if here is None:
            continue
        with open(os.path.join(src, path), encoding="utf-8") as f:
            text = f.read()
        for name in INCLUDE.findall(text):
            if os.path.exists(os.path.join(src, os.path.dirname(path), name)):
                target_path = os.path.normpath(os.path.join(os.path.dirname(path), name))
            elif os.path.exists(os.path.join(src, name)):
                target_path = name
            elif len(by_name.get(name, [])) == 1:
                target_path = by_name[name][0]
            else:
                continue  # generated, a system's, or chosen per target
            target = area_of(target_path)
            if target is None or target == here:
                continue
            if AREAS[target] > AREAS[here]:
                found.append(f"{path}: \"{name}\" runs up from the area {here}/ (floor "
                             f"{AREAS[here]}) to {target}/ (floor {AREAS[target]})")
            edges.setdefault(here, set()).add(target)
    found.extend(circles(edges))
    return found


# The folders of the screens that draw into pixels of their own.
PIXEL_SCREENS = ("desktop/sdl", "desktop/window_common", "desktop/wayland", "desktop/x11",
                 "desktop/saver", "desktop/win32", "uefi")

# The scaler's and the merge's own functions and types, which only the
# presenter calls.
SCALER_NAMES = re.compile(r"\b(merge_for_display|scan_changes|first_difference|SharpScaler|"
                          r"ScalerMemory|MergeBox|PictureScaler)\b")

# The front end's freestanding files, by the start of their paths from src/.
FREESTANDING = ("front_end/scaling/", "front_end/presenter.", "front_end/picture_layout.",
                "front_end/text_screen.", "front_end/closing_text_screen.",
                "front_end/font_shape.h", "front_end/frame_scheduler.")
# What they include of the system: a freestanding compiler's own.
FREESTANDING_HEADERS = ("stdint.h", "stddef.h")


def code_of(text):
    """`text` without its comments and strings, where names are meant."""
    text = re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)


def scaling_faults(path, text):
    """What is wrong with how `path` (from src/), of text `text`, reaches
    the scaler: one line each."""
    found = []
    here = os.path.dirname(path)
    if here.startswith(PIXEL_SCREENS):
        for name in INCLUDE.findall(text):
            if name.startswith("front_end/scaling/"):
                found.append(f"{path}: \"{name}\" is the scaler's own: a screen of pixels "
                             "draws through front_end/presenter.h")
        for name in sorted(set(SCALER_NAMES.findall(code_of(text)))):
            found.append(f"{path}: calls the scaler or the merge ({name}) itself: a screen of "
                         "pixels draws through front_end/presenter.h")
    if path.startswith(FREESTANDING):
        for name in SYSTEM_INCLUDE.findall(text):
            if name not in FREESTANDING_HEADERS:
                found.append(f"{path}: <{name}> is not freestanding: the UEFI applications "
                             "compile it with no C++ library")
        for name in INCLUDE.findall(text):
            if name.startswith("front_end/") and not name.startswith(FREESTANDING):
                found.append(f"{path}: \"{name}\" is not freestanding: the UEFI applications "
                             "compile it with no C++ library")
    if here == "front_end/scaling":
        for name in INCLUDE.findall(text):
            if "/" in name and not name.startswith("front_end/scaling/"):
                found.append(f"{path}: \"{name}\" is outside the freestanding scaler")
    return found


def portable(path):
    """Whether `path` (from src/) is in the loop's portable half."""
    return folder_of(path) == "desktop/loop" and not os.path.basename(path).startswith("posix_")


def layer_of(folder):
    """The layer of `folder` (from src/): its own, or its nearest named parent's."""
    while folder and folder not in LAYERS:
        folder = os.path.dirname(folder)
    return LAYERS.get(folder)


def folder_of(path):
    """The layered folder `path` (from src/) belongs to, or None."""
    return nearest_named(path, LAYERS)


def faults(src, files):
    """What is wrong with the includes of `files` (paths from src/) in the
    tree at `src`: one line each, naming the file, the include and why."""
    found = []
    edges = {}
    for path in files:
        here = folder_of(path)
        with open(os.path.join(src, path), encoding="utf-8") as f:
            text = f.read()
        found.extend(scaling_faults(path, text))
        if portable(path):
            for name in SYSTEM_INCLUDE.findall(text):
                if name.startswith(SYSTEM_BOUND):
                    found.append(f"{path}: <{name}> is bound to one system: the loop's portable "
                                 "half asks its Console or Screen (or a posix_ file does it)")
        for name in INCLUDE.findall(text):
            if portable(path) and folder_of(name) == "desktop/tty":
                found.append(f"{path}: \"{name}\" is the POSIX layer: the loop's portable half "
                             "asks its Console or Screen (or a posix_ file does it)")
            if "/" not in name:
                if os.path.exists(os.path.join(src, os.path.dirname(path), name)):
                    continue  # the same folder
                if here.startswith("desktop") and any(
                        name in files_ for _, _, files_ in os.walk(src)):
                    found.append(f"{path}: \"{name}\" is in another folder: write its path "
                                 "from src/")
                continue  # generated, or found on the folder's own include path
            target = folder_of(name)
            if target is None or not os.path.exists(os.path.join(src, name)):
                if os.path.exists(os.path.join(src, name)):
                    continue  # a folder outside the layers
                found.append(f"{path}: \"{name}\" is no file under src/")
                continue
            if target == here:
                continue
            if layer_of(target) > layer_of(here):
                found.append(f"{path}: \"{name}\" runs up from {here}/ (layer "
                             f"{layer_of(here)}) to {target}/ (layer {layer_of(target)})")
            edges.setdefault(here, set()).add(target)
    found.extend(circles(edges))
    return found


def circles(edges):
    """Each circle among the folders' includes, as one line."""
    found, state = [], {}

    def visit(folder, trail):
        state[folder] = "open"
        for target in sorted(edges.get(folder, ())):
            if state.get(target) == "open":
                loop = trail[trail.index(target):] + [target] if target in trail else [
                    folder, target]
                found.append("folders include each other: " + " -> ".join(loop))
            elif target not in state:
                visit(target, trail + [target])
        state[folder] = "done"

    for folder in sorted(edges):
        if folder not in state:
            visit(folder, [folder])
    return found


def sources(src, top):
    """The C++ files under src/`top`, as paths from src/."""
    found = []
    for folder, _, names in os.walk(os.path.join(src, top)):
        for name in names:
            if name.endswith((".h", ".cpp")):
                found.append(os.path.relpath(os.path.join(folder, name), src))
    return sorted(found)


class Layers(unittest.TestCase):
    def assert_found_in_small_trees(self, find, cases):
        """Each case's tree (path -> text), written out and read by `find`,
        gives faults holding each expected fragment, in order."""
        import tempfile
        for files, expected in cases:
            with self.subTest(files=files), tempfile.TemporaryDirectory() as src:
                for path, text in files.items():
                    os.makedirs(os.path.join(src, os.path.dirname(path)), exist_ok=True)
                    with open(os.path.join(src, path), "w", encoding="utf-8") as f:
                        f.write(text)
                found = find(src, sorted(files))
                self.assertEqual(len(found), len(expected), found)
                for line, fragment in zip(found, expected):
                    self.assertIn(fragment, line)

    def test_desktop_and_front_end_include_only_downwards(self):
        src = os.path.join(SOURCE, "src")
        files = sources(src, "desktop") + sources(src, "front_end")
        self.assertGreater(len(sources(src, "desktop/tty")), 0, "no tty/ folder under " + src)
        self.assertEqual(faults(src, files), [])

    def test_areas_include_only_downwards(self):
        src = os.path.join(SOURCE, "src")
        self.assertEqual(area_faults(src, sources(src, "")), [])

    def test_area_faults_found_in_a_small_tree(self):
        cases = [
            # (files: path -> text, the faults' expected fragments)
            ({"platform/step.h": '#include "program.h"\n',
              "demo/program.h": ""}, ["runs up from the area platform/"]),
            ({"emulated_pc/web/w.cpp": '#include "rgb.h"\n',
              "front_end/rgb.h": '#include "emulated_pc/c.h"\n',
              "emulated_pc/c.h": ""},
             ["runs up from the area emulated_pc/", "include each other"]),
            ({"demo/d.cpp": '#include "platform.h"\n#include "video_window.h"\n',
              "platform/platform.h": "",
              "emulated_pc/host/video_window.h": '#include "emulated_pc/e.h"\n',
              "emulated_pc/web/video_window.h": "",
              "emulated_pc/e.h": '#include "demo/program.h"\n',
              "demo/program.h": '#include "platform/platform.h"\n',
              "platform/pc/bios.cpp": '#include "program.h"\n'}, []),
        ]
        self.assert_found_in_small_trees(area_faults, cases)

    def test_faults_found_in_a_small_tree(self):
        cases = [
            # (files: path -> text, the faults' expected fragments)
            ({"desktop/tty/a.h": '#include "desktop/loop/b.h"\n',
              "desktop/loop/b.h": ""}, ["runs up from desktop/tty/"]),
            ({"desktop/loop/b.h": '#include "desktop/terminal/c.h"\n',
              "desktop/terminal/c.h": ""}, ["runs up from desktop/loop/"]),
            ({"front_end/f.h": '#include "desktop/tty/a.h"\n',
              "desktop/tty/a.h": ""}, ["runs up from front_end/"]),
            ({"desktop/loop/b.h": '#include "a.h"\n',
              "desktop/tty/a.h": ""}, ["write its path from src/"]),
            ({"desktop/sdl/w.h": '#include "desktop/x11/x.h"\n',
              "desktop/x11/x.h": '#include "desktop/sdl/w.h"\n'},
             ["folders include each other"]),
            ({"desktop/loop/b.cpp": '#include "desktop/tty/a.h"\n#include <poll.h>\n',
              "desktop/tty/a.h": ""}, ["<poll.h> is bound", "POSIX layer"]),
            ({"desktop/loop/posix_b.cpp": '#include "desktop/tty/a.h"\n#include <poll.h>\n',
              "desktop/loop/c.cpp": '#include <chrono>\n#include <csignal>\n',
              "desktop/tty/a.h": ""}, []),
            ({"desktop/main.cpp": '#include "desktop/sdl/w.h"\n#include "b.h"\n',
              "desktop/sdl/w.h": '#include "desktop/tty/a.h"\n#include "v.h"\n',
              "desktop/sdl/v.h": "",
              "desktop/tty/a.h": "",
              "desktop/b.h": ""}, []),
            # A screen of pixels that merges or scales for itself.
            ({"desktop/x11/p.cpp": '#include "front_end/presenter.h"\n'
                                   "void put() { merge_for_display(rects, n, boxes); }\n",
              "front_end/presenter.h": ""}, ["calls the scaler or the merge"]),
            ({"desktop/sdl/s.cpp": '#include "front_end/scaling/sharp_scaler.h"\n'
                                      "scaling::SharpScaler scaler;\n",
              "front_end/scaling/sharp_scaler.h": ""},
             ["is the scaler's own", "calls the scaler or the merge (SharpScaler)"]),
            # Through the presenter, with the names in comments and strings.
            ({"desktop/saver/s.cpp": '#include "front_end/presenter.h"\n'
                                     "// not merge_for_display: presenter_.present()\n"
                                     'const char* why = "scan_changes";\n',
              "front_end/presenter.h": ""}, []),
            # The scaler outside what a freestanding build has.
            ({"front_end/scaling/m.cpp": "#include <vector>\n#include <stdint.h>\n"
                                         '#include "front_end/picture_layout.h"\n',
              "front_end/picture_layout.h": ""},
             ["<vector> is not freestanding", "outside the freestanding scaler"]),
            # The presenter reaching for what the hosted front end has.
            ({"front_end/presenter.cpp": '#include <cstdint>\n#include "front_end/rgb.h"\n'
                                         '#include "front_end/scaling/merge.h"\n',
              "front_end/rgb.h": "", "front_end/scaling/merge.h": ""},
             ["<cstdint> is not freestanding", '"front_end/rgb.h" is not freestanding']),
        ]
        self.assert_found_in_small_trees(faults, cases)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        SOURCE = sys.argv.pop(1)
    unittest.main()
