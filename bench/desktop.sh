#!/usr/bin/env bash
# The desktop program under Xvfb: the share of one core a paced run takes
# over ten seconds, and the frames per second at STARFIELD_SPEED=0.
# Usage: bench/desktop.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=$(realpath "${1:-build}")
work=$(mktemp -d)
xvfb=
trap 'rm -rf "$work"; [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true' EXIT
fail() { echo "desktop: $*" >&2; exit 1; }

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

# run SECONDS ENV...: starfield for SECONDS, then SIGTERM; anything but being
# ended by the time-out (status 124) is a run that failed.
run() {
  local seconds=$1; shift
  local status=0
  env "$@" /usr/bin/time -o "$work/time" -f "%P" timeout -s TERM "$seconds" "$build/starfield" \
    </dev/null >/dev/null 2>"$work/stderr" || status=$?
  [ "$status" -eq 124 ] || fail "starfield ended with status $status: $(head -1 "$work/stderr")"
}
run 10
echo "paced at 70.086 frames/s in a 960 x 720 window: $(tail -1 "$work/time") of one core"
run 10 STARFIELD_SPEED=0 STARFIELD_FPS=1
rate=$(sed -n 's/^starfield: //p' "$work/stderr")
[ -n "$rate" ] || fail "no frame rate reported"
echo "unpaced (STARFIELD_SPEED=0): $rate"
