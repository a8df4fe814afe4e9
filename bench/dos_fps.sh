#!/usr/bin/env bash
# Frames per second of the DOS build in DOSBox at fixed cycle counts, from a
# benchmark variant that counts frames against the BIOS tick count.
# Usage: bench/dos_fps.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=$(realpath "${1:-build}")
fail() { echo "dos_fps: $*" >&2; exit 1; }
[ -f "$build/STARBNCH.COM" ] || fail "no $build/STARBNCH.COM: build first"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

printf '| DOSBox cycles | frames/s |\n|---:|---:|\n'
for cycles in 3000 6000 25000; do
  rm -f "$dir"/*
  cp "$build/STARBNCH.COM" "$dir/"
  cat >"$dir/dosbox.conf" <<CONF
[dosbox]
machine=svga_s3
[cpu]
core=normal
cycles=fixed $cycles
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "$dir"
c:
STARBNCH >NUL
exit
CONF
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 dosbox -conf "$dir/dosbox.conf" >/dev/null 2>&1 ||
    fail "DOSBox failed or timed out at $cycles cycles"
  [ -f "$dir/FPS.TXT" ] || fail "no frame rate in FPS.TXT at $cycles cycles"
  fps=$(tr -d '\r\n' <"$dir/FPS.TXT" | sed -n 's/^fps=\([0-9.]*\)$/\1/p')
  [ -n "$fps" ] || fail "no frame rate in FPS.TXT at $cycles cycles"
  printf '| fixed %s | %s |\n' "$cycles" "$fps"
done
