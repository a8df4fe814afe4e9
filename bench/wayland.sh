#!/usr/bin/env bash
# The desktop program on Wayland with no X server: sway, headless and drawing
# with pixman (no GPU), its one output 1280 x 960 and the window filling it.
# Prints the share of one core a paced run takes over ten seconds, once
# started, and the compositor's meanwhile. sway refuses root: as root, both run as nobody.
# Usage: bench/wayland.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=$(realpath "${1:-build}")
START_S=2
MEASURE_S=10
# In /tmp itself, where the unprivileged user reaches it.
work=$(mktemp -d /tmp/starfield-wayland-bench.XXXXXX)
sway=
trap '[ -z "$sway" ] || kill "$sway" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "wayland: $*" >&2; exit 1; }

chmod 755 "$work"
mkdir -m 700 "$work/runtime"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$work/runtime"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
printf 'output HEADLESS-1 mode 1280x960\ndefault_border none\nxwayland disable\n' >"$work/config"
cp "$build/starfield" "$work/starfield"
chmod 755 "$work/starfield"
chmod 644 "$work/config"
session=(env -i "PATH=$PATH" "HOME=$work" "XDG_RUNTIME_DIR=$work/runtime")

# Found here, on our PATH, as the unprivileged user's may differ.
sway_program=$(command -v sway) || fail "sway is not installed"
"${as_user[@]}" "${session[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
  WLR_RENDERER=pixman "$sway_program" -c "$work/config" >"$work/sway.log" 2>&1 &
sway=$!
socket=
for _ in $(seq 100); do
  socket=$(cd "$work/runtime" && ls wayland-[0-9]* 2>/dev/null | grep -v '\.lock$' | head -1) || true
  [ -n "$socket" ] && break
  kill -0 "$sway" 2>/dev/null || break
  sleep 0.1
done
[ -n "$socket" ] || fail "sway did not start"

# cpu_ticks PID: the user and system time a process has taken, in ticks.
cpu_ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

# share PID TICKS_BEFORE SECONDS: the share of one core PID took since.
share() {
  awk -v ticks=$(($(cpu_ticks "$1") - $2)) -v hz="$(getconf CLK_TCK)" -v s="$3" \
    'BEGIN { printf "%.1f%%", 100 * ticks / hz / s }'
}

# Measured once it runs, from its second second on, as start-up (loading
# the libraries, the first frames drawn whole) is no part of the steady cost.
timeout -s TERM $((START_S + MEASURE_S + 1)) \
  "${as_user[@]}" "${session[@]}" "WAYLAND_DISPLAY=$socket" "$work/starfield" \
  </dev/null >/dev/null 2>"$work/stderr" &
runner=$!
sleep "$START_S"
program=$(pgrep -P "$runner" || true)
[ -n "$program" ] || fail "starfield ended early: $(head -1 "$work/stderr")"
program_before=$(cpu_ticks "$program")
sway_before=$(cpu_ticks "$sway")
sleep "$MEASURE_S"
program_share=$(share "$program" "$program_before" "$MEASURE_S")
sway_share=$(share "$sway" "$sway_before" "$MEASURE_S")
status=0
wait "$runner" || status=$?
[ "$status" -eq 124 ] || fail "starfield ended with status $status: $(head -1 "$work/stderr")"
echo "paced at 70.086 frames/s in a 1280 x 960 window on Wayland: $program_share of one core (sway meanwhile: $sway_share)"
