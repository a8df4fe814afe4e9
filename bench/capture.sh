#!/usr/bin/env bash
# starfield-capture's throughput: a 10,000-frame GIF, its time and size, and
# the tool's peak memory for 1,000 and 10,000 frames (the GIF streams, so it
# should not grow).
# Usage: bench/capture.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for frames in 1000 10000; do
  start=$(date +%s%N)
  /usr/bin/time -o "$work/rss" -f "%M" \
    "$build/starfield-capture" --clock 12:00:00.00 --frames "$frames" --gif "$work/out.gif"
  end=$(date +%s%N)
  ms=$(( (end - start) / 1000000 ))
  printf '%6d-frame GIF: %d.%02d s, %s bytes, peak memory %s KiB\n' "$frames" \
    $((ms / 1000)) $((ms % 1000 / 10)) "$(stat -c %s "$work/out.gif")" "$(cat "$work/rss")"
done
