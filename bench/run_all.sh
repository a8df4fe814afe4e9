#!/usr/bin/env bash
# Every performance figure of docs/performance.md, from a Release build.
# Usage: bench/run_all.sh
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DSTARFIELD_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc)" >/dev/null

echo "== host frame (Google Benchmark)"
build-release/frame_benchmark --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
echo "== the sharp scaler's partial draw at three screen sizes (Google Benchmark)"
build-release/scaler_benchmark --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
echo "== host frame (callgrind)"
bench/instructions_per_frame.sh build-release
echo "== the arm64 build's frame, under qemu-user, beside the host's"
arm64_root=$(tools/setup arm64 | tail -n 1)
cmake -S . -B build-release-arm64 -DCMAKE_BUILD_TYPE=Release -DSTARFIELD_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake" -DSTARFIELD_ARM64_ROOT="$arm64_root" \
  -DSTARFIELD_HOST_BUILD="$PWD/build-release" >/dev/null
cmake --build build-release-arm64 -j "$(nproc)" --target frame_steps >/dev/null
bench/arm64_instructions_per_frame.sh build-release-arm64 build-release
echo "== DOS build in DOSBox"
bench/dos_fps.sh build-release
echo "== desktop under Xvfb"
bench/desktop.sh build-release
echo "== the screensaver and the window, seen and unseen, at three screen sizes"
bench/power.sh build-release
echo "== desktop on Wayland (headless sway)"
bench/wayland.sh build-release
echo "== capture"
bench/capture.sh build-release
echo "== the terminal as the screen"
bench/terminal.sh build-release
echo "== starfield.exe under Wine"; bench/windows.sh build-release
echo "== the UEFI application in QEMU"
bench/uefi_frame_rate.sh build-release
