#!/usr/bin/env bash
# Instructions per steady-state frame of the arm64 build beside the host's,
# both counted the same way by qemu-user, as Debian 12's qemu has no plugins
# (its insn counter): every translated block's instructions (-d in_asm) times
# its executions (-d exec, blocks unchained so that each one is logged). As
# instructions_per_frame.sh does: the difference of two runs of frame_steps
# from the same filled field, one with MEASURED more frames.
# Usage: bench/arm64_instructions_per_frame.sh ARM64_BUILD_DIR [HOST_BUILD_DIR]
#   (the arm64 build configured with cmake/aarch64-linux-gnu.cmake and the
#   benchmarks; the host's default: build)
set -euo pipefail
[ $# -ge 1 ] || { sed -n 's/^# Usage: /usage: /p' "$0" >&2; exit 2; }
arm64_build=$(realpath "$1")
host_build=$(realpath "${2:-build}")
fail() { echo "arm64_instructions_per_frame: $*" >&2; exit 1; }
MEASURED=1000

root=$(sed -n 's/^STARFIELD_ARM64_ROOT:[A-Z]*=//p' "$arm64_build/CMakeCache.txt")
[ -d "$root" ] || fail "$arm64_build is not an arm64 build (no STARFIELD_ARM64_ROOT)"
for build in "$arm64_build" "$host_build"; do
  [ -x "$build/frame_steps" ] || fail "no $build/frame_steps: configure with -DSTARFIELD_BENCHMARKS=ON"
done

# count EXTRA_FRAMES FRAME_STEPS QEMU...: the program's total instructions.
count() {
  local extra=$1 program=$2 total
  shift 2
  total=$("$@" -d in_asm,exec,nochain -D /dev/fd/3 "$program" "$extra" 3>&1 >/dev/null |
    awk '
      # A block address as both kinds of line write it: bare lower-case hex.
      function key(address) {
        sub(/^0x/, "", address); sub(/:$/, "", address); sub(/^0+/, "", address)
        return tolower(address)
      }
      # "IN: symbol", then a line per instruction from the block start on.
      /^IN:/ { block = 1; n = 0; next }
      block && /^0x[0-9a-fA-F]+:/ { if (n == 0) first = key($1); n++; next }
      block && n > 0 { size[first] = n; block = 0 }
      # "Trace 0: HOST [CS_BASE/PC/FLAGS/CFLAGS] symbol", once per execution.
      /^Trace / {
        split($0, field, "[[/]")
        pc = key(field[3])
        if (!(pc in size)) unknown++
        total += size[pc]
      }
      END { if (unknown || !total) exit 1; printf "%d\n", total }') ||
    fail "$* $program: no count (blocks run that were not seen translated)"
  echo "$total"
}
# per_frame FRAME_STEPS QEMU...
per_frame() {
  local base more
  base=$(count 0 "$@")
  more=$(count "$MEASURED" "$@")
  echo $(( (more - base) / MEASURED ))
}
echo "arm64 instructions per frame (qemu-aarch64): $(per_frame "$arm64_build/frame_steps" \
  qemu-aarch64-static -L "$root")"
echo "x86-64 instructions per frame (qemu-x86_64): $(per_frame "$host_build/frame_steps" \
  qemu-x86_64-static)"
