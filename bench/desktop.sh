#!/usr/bin/env bash
# The desktop program under Xvfb: the share of one core a paced run takes
# over ten seconds, and the frames per second at STARFIELD_SPEED=0.
# Usage: bench/desktop.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=$(realpath "${1:-build}")
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

/usr/bin/time -o "$work/time" -f "%P" timeout -s TERM 10 "$build/starfield" </dev/null >/dev/null 2>&1 || true
echo "paced at 70.086 frames/s in a 960 x 720 window: $(cat "$work/time" | tail -1) of one core"
STARFIELD_SPEED=0 STARFIELD_FPS=1 timeout -s TERM 10 "$build/starfield" </dev/null >/dev/null 2>"$work/rate" || true
echo "unpaced (STARFIELD_SPEED=0): $(sed -n 's/^starfield: //p' "$work/rate")"
