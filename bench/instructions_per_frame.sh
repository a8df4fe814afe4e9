#!/usr/bin/env bash
# Instructions per steady-state frame on the host, counted by callgrind
# (stable on a busy machine): the difference of two runs, 3000 warm-up
# frames each, one with 1000 more frames.
# Usage: bench/instructions_per_frame.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=$(realpath "${1:-build}")
count() {
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" "$build/frame_steps" 3000 "$1" >/dev/null 2>&1 || true
  callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}'
  rm -f "$out"
}
base=$(count 0)
more=$(count 1000)
echo "instructions per frame: $(( (more - base) / 1000 ))"
