#!/usr/bin/env bash
# starfield-capture's throughput: a 10,000-frame GIF, its time and size.
# Usage: bench/capture.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=$(realpath "${1:-build}")
out=$(mktemp --suffix=.gif)
trap 'rm -f "$out"' EXIT
start=$(date +%s%N)
"$build/starfield-capture" --clock 12:00:00.00 --frames 10000 --gif "$out"
end=$(date +%s%N)
ms=$(( (end - start) / 1000000 ))
printf '10,000-frame GIF: %d.%02d s, %s bytes\n' $((ms / 1000)) $((ms % 1000 / 10)) "$(stat -c %s "$out")"
