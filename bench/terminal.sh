#!/usr/bin/env bash
# starfield with the terminal as its screen: bytes and time per frame of each
# way of drawing (terminal_frames), then the share of one core that a paced
# run takes in a 160 x 50 pseudo-terminal, ten seconds each way
# (terminal_cpu.py).
# Usage: bench/terminal.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=$(realpath "${1:-build}")
fail() { echo "terminal: $*" >&2; exit 1; }
[ -x "$build/terminal_frames" ] || fail "no $build/terminal_frames: build first"

"$build/terminal_frames"
echo
"$(dirname "$0")/terminal_cpu.py" "$build/starfield"
