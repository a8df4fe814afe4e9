#!/usr/bin/env bash
# What the screensaver and the window cost over hours: the share of one core
# that starfield and the X server each take, paced at 70.086 frames/s, from
# /proc, over ten seconds once started, on an Xvfb of each size:
#   the saver on the root window (--root, as XScreenSaver starts it);
#   the saver in a window that another covers, and in one that is unmapped;
#   the window fullscreen, and minimised (under openbox, xdotool
#   windowminimize).
# Prints one table, a row per size and case: the median of three runs and
# their range, and how often each of the two woke up a second (starfield +
# the X server), which costs on its own.
# Usage: bench/power.sh [BUILD_DIR] [SIZE...]   (default: build; 1024x768
#        1920x1080 3840x2160). POWER_MEASURE_S sets the seconds measured,
#        POWER_RUNS the runs of each case.
set -euo pipefail
build=$(realpath "${1:-build}")
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1024x768 1920x1080 3840x2160)
START_S=2
MEASURE_S=${POWER_MEASURE_S:-10}
RUNS=${POWER_RUNS:-3}
work=$(mktemp -d)
# Every process started here, ended by its id at the end.
started=()
trap 'for p in "${started[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
fail() { echo "power: $*" >&2; exit 1; }
[ -x "$build/starfield" ] || fail "no $build/starfield: build first"

# cpu_ticks PID: the user and system time a process has taken, in ticks.
cpu_ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

# sleeps PID: how many times a process has gone to sleep of its own accord
# (each one a wake-up later).
sleeps() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/status"; }

# share TICKS SECONDS: a number of ticks as a share of one core, in per cent.
share() {
  awk -v ticks="$1" -v hz="$(getconf CLK_TCK)" -v s="$2" \
    'BEGIN { printf "%.2f", 100 * ticks / hz / s }'
}

# wait_until WHAT COMMAND...: runs COMMAND until it succeeds, for at most
# ten seconds.
wait_until() {
  local what=$1; shift
  for _ in $(seq 100); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "$what"
}

# start_x SIZE: an Xvfb of that size, its display in DISPLAY, its id in xvfb.
start_x() {
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$work/display" \
    >/dev/null 2>&1 &
  xvfb=$!
  started+=("$xvfb")
  for _ in $(seq 100); do
    [ -s "$work/display" ] || ! kill -0 "$xvfb" 2>/dev/null && break
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(cat "$work/display")"
}

stop() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# measure_once COMMAND...: starts COMMAND (starfield, or what runs it) in
# the background, lets it run START_S seconds (the first frames are drawn
# whole, and the case's set-up done by `prepare`, if set), then adds to
# program_shares, x_shares and wakes what it and the X server took over
# MEASURE_S seconds, and ends it (and the case's set-up, by `finish`).
measure_once() {
  "$@" </dev/null >/dev/null 2>"$work/stderr" &
  local program=$!
  started+=("$program")
  sleep "$START_S"
  kill -0 "$program" 2>/dev/null || fail "starfield ended early: $(head -1 "$work/stderr")"
  if [ -n "${prepare:-}" ]; then
    "$prepare" || fail "$what: could not set up the case"
    sleep 1
  fi
  local program_before x_before program_sleeps x_sleeps
  program_before=$(cpu_ticks "$program")
  x_before=$(cpu_ticks "$xvfb")
  program_sleeps=$(sleeps "$program")
  x_sleeps=$(sleeps "$xvfb")
  sleep "$MEASURE_S"
  program_shares+=("$(share $(($(cpu_ticks "$program") - program_before)) "$MEASURE_S")")
  x_shares+=("$(share $(($(cpu_ticks "$xvfb") - x_before)) "$MEASURE_S")")
  wakes="$((($(sleeps "$program") - program_sleeps) / MEASURE_S)) + "
  wakes+="$((($(sleeps "$xvfb") - x_sleeps) / MEASURE_S))"
  kill -0 "$program" 2>/dev/null || fail "starfield ended early: $(head -1 "$work/stderr")"
  stop "$program"
  if [ -n "${finish:-}" ]; then "$finish"; fi
}

# spread SHARE...: the median of the shares and their range, as
# "1.2 % (1.0–1.5)"; the range left out for one share.
spread() {
  printf '%s\n' "$@" | sort -n | awk '
    { v[NR] = $1 }
    END {
      printf "%.1f %%", v[int((NR + 1) / 2)]
      if (NR > 1) printf " (%.1f–%.1f)", v[1], v[NR]
    }'
}

# measure SIZE CASE COMMAND...: measure_once RUNS times, then prints a row
# of the shares' medians and ranges (the same build varies by a good part
# of a point from run to run on a shared machine) and the wake-ups a second
# of the last run.
measure() {
  local size=$1 what=$2; shift 2
  program_shares=() x_shares=() wakes=
  for _ in $(seq "$RUNS"); do measure_once "$@"; done
  printf '| %s | %s | %s | %s | %s |\n' "${size/x/ × }" "$what" \
    "$(spread "${program_shares[@]}")" "$(spread "${x_shares[@]}")" "$wakes"
}

# plain_window TITLE GEOMETRY: a plain window of another client, as
# XScreenSaver makes one for its hack (xmessage's, which ends with its
# server); prints its id.
plain_window() {
  xmessage -geometry "$2" -title "$1" "$1" >/dev/null 2>&1 &
  wait_until "no window $1" xdotool search --name "^$1\$"
  xdotool search --name "^$1\$" | head -1
}

minimise_window() {
  local id
  id=$(xdotool search --sync --name '^starfield$' | head -1) && xdotool windowminimize --sync "$id"
}
# Another window over all of the saver's, mapped after it, so above it; gone
# with the run (`finish`), as a saver's window is never covered at its start.
cover_window() {
  plain_window cover "$size+0+0" >/dev/null
  cover=$(xdotool search --name '^cover$' | head -1)
}
uncover_window() { xdotool windowkill "$cover"; }
unmap_window() { xdotool windowunmap --sync "$saver_window"; }

echo "| Screen | Case | starfield | X server | wake-ups/s |"
echo "|---|---|---:|---:|---:|"
for size in "${sizes[@]}"; do
  start_x "$size"
  prepare= measure "$size" "saver, root window" "$build/starfield" --root
  saver_window=$(plain_window saver "$size+0+0")
  prepare=cover_window finish=uncover_window measure "$size" "saver, window covered" \
    "$build/starfield" --window-id "$saver_window"
  saver_window=$(plain_window saver-unmapped "$size+0+0")
  prepare=unmap_window measure "$size" "saver, window unmapped" \
    "$build/starfield" --window-id "$saver_window"
  openbox --sm-disable >/dev/null 2>&1 &
  openbox=$!
  started+=("$openbox")
  wait_until "openbox did not start" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
  prepare= measure "$size" "window, fullscreen" env STARFIELD_FULLSCREEN=1 "$build/starfield"
  prepare=minimise_window measure "$size" "window, minimised" "$build/starfield"
  stop "$openbox"
  stop "$xvfb"
done
