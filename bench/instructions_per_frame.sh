#!/usr/bin/env bash
# Instructions per steady-state frame on the host, counted by callgrind
# (stable on a busy machine): the difference of two runs from the same
# filled field, one with 1000 more frames.
# Usage: bench/instructions_per_frame.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "instructions_per_frame: $*" >&2; exit 1; }

# count EXTRA_FRAMES: the program's total instructions.
count() {
  valgrind --tool=callgrind --callgrind-out-file="$work/out" "$build/frame_steps" "$1" \
    >/dev/null 2>"$work/valgrind.log" || fail "valgrind failed on frame_steps: $(tail -1 "$work/valgrind.log")"
  local total
  total=$(callgrind_annotate "$work/out" | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')
  [[ "$total" =~ ^[0-9]+$ ]] || fail "callgrind_annotate gave no total"
  echo "$total"
}
base=$(count 0)
more=$(count 1000)
echo "instructions per frame: $(( (more - base) / 1000 ))"
