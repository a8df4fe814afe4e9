#!/usr/bin/env bash
# starfield.exe under Wine, full screen on a 1920 x 1080 Xvfb screen with
# openbox, in a Wine prefix of its own: the share of one core it takes,
# paced at 70.086 frames/s, over ten seconds once started (from /proc), the
# wineserver's and the X server's meanwhile, and the frames per second it
# kept (STARFIELD_FPS).
# Usage: bench/windows.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=$(realpath "${1:-build}")
START_S=3
MEASURE_S=10
work=$(mktemp -d -t starfield-windows-bench.XXXXXX)
xvfb= wm= program=
# Wine's own temporary files too go with the work folder.
mkdir "$work/tmp"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TMPDIR=$work/tmp
cleanup() {
  [ -z "$program" ] || kill "$program" 2>/dev/null || true
  wineserver --kill 2>/dev/null || true
  wineserver --wait 2>/dev/null || true
  [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "windows: $*" >&2; exit 1; }

# A fresh prefix, no crash dialog to wait on.
wineboot --init >/dev/null 2>&1 || fail "wineboot could not make a prefix (is Wine installed?)"
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wineserver --wait

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
openbox --sm-disable >/dev/null 2>&1 &
wm=$!

[ -f "$build/starfield.exe" ] || fail "no $build/starfield.exe (the build needs mingw-w64)"

# cpu_ticks PID: the user and system time a process has taken, in ticks.
cpu_ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
# share PID TICKS_BEFORE SECONDS: the share of one core PID took since.
share() {
  awk -v ticks=$(($(cpu_ticks "$1") - $2)) -v hz="$(getconf CLK_TCK)" -v s="$3" \
    'BEGIN { printf "%.1f%%", 100 * ticks / hz / s }'
}

# wine's loader becomes the Windows program, under the same process id.
STARFIELD_FULLSCREEN=1 STARFIELD_FPS=1 wine "$build/starfield.exe" \
  </dev/null >/dev/null 2>"$work/stderr" &
program=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^starfield$' | head -1) ||
  fail "no window came: $(grep '^starfield:' "$work/stderr" | head -1)"
sleep "$START_S"
kill -0 "$program" 2>/dev/null || fail "starfield.exe ended early"
# This prefix's wineserver: the one started with its WINEPREFIX.
server=
for pid in $(pgrep wineserver || true); do
  tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" &&
    server=$pid
done
[ -n "$server" ] || fail "no wineserver for $WINEPREFIX"
program_before=$(cpu_ticks "$program")
server_before=$(cpu_ticks "$server")
xvfb_before=$(cpu_ticks "$xvfb")
sleep "$MEASURE_S"
program_share=$(share "$program" "$program_before" "$MEASURE_S")
server_share=$(share "$server" "$server_before" "$MEASURE_S")
xvfb_share=$(share "$xvfb" "$xvfb_before" "$MEASURE_S")
# Closed (Alt+F4), so that no text screen follows: the rate the run writes
# at its end counts the time until then.
xdotool windowfocus --sync "$window" key alt+F4
status=0
wait "$program" || status=$?
program=
[ "$status" -eq 0 ] || fail "starfield.exe ended with status $status"
rate=$(sed -n 's/^starfield: .* s, \(.*\)$/\1/p' "$work/stderr")
[ -n "$rate" ] || fail "no frame rate reported"
echo "paced at 70.086 frames/s full screen at 1920 x 1080 under Wine: $program_share of one core ($rate; wineserver meanwhile $server_share, Xvfb $xvfb_share)"
