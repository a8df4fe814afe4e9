#!/usr/bin/env bash
# Frames per second of the DOS build in DOSBox at fixed cycle counts, from a
# benchmark variant that counts frames against the BIOS tick count.
# Usage: bench/dos_fps.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=$(realpath "${1:-build}")
[ -f "$build/STARBNCH.COM" ] || { echo "no $build/STARBNCH.COM: build first" >&2; exit 1; }

printf '| DOSBox cycles | frames/s |\n|---:|---:|\n'
for cycles in 3000 6000 25000; do
  dir=$(mktemp -d)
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
  SDL_VIDEODRIVER=dummy timeout 120 dosbox -conf "$dir/dosbox.conf" >/dev/null 2>&1
  printf '| fixed %s | %s |\n' "$cycles" "$(tr -d '\r\n' <"$dir/FPS.TXT" | sed 's/fps=//')"
  rm -rf "$dir"
done
