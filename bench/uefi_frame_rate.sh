#!/usr/bin/env bash
# The UEFI application's frames stepped and shown over ten seconds in QEMU
# without KVM: OVMF on a q35 x86-64 machine (a SATA disk) and AAVMF on the
# arm64 virt machine (a virtio disk, virtio-gpu), each at the firmware's
# resolution. The benchmark variant (bench/uefi/frame_rate.cpp) runs the
# application's own loop and writes the counts to the volume.
# Usage: bench/uefi_frame_rate.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=$(realpath "${1:-build}")
fail() { echo "uefi_frame_rate: $*" >&2; exit 1; }
[ -f "$build/starfield.img" ] || fail "no $build/starfield.img: build first"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

printf '| machine | counts |\n|---|---|\n'
for arch in x86_64 aarch64; do
  case $arch in
    x86_64)
      name=BOOTX64 code=/usr/share/OVMF/OVMF_CODE_4M.fd vars=/usr/share/OVMF/OVMF_VARS_4M.fd
      machine=(qemu-system-x86_64 -machine q35 -m 256 -device ide-hd,drive=disk,bus=ide.0) ;;
    aarch64)
      name=BOOTAA64 code=/usr/share/AAVMF/AAVMF_CODE.fd vars=/usr/share/AAVMF/AAVMF_VARS.fd
      machine=(qemu-system-aarch64 -machine virt -cpu cortex-a57 -m 512 -device virtio-gpu-pci
               -device qemu-xhci -device usb-kbd -device virtio-blk-pci,drive=disk) ;;
  esac
  [ -f "$build/uefi-bench/$name.EFI" ] || fail "no $build/uefi-bench/$name.EFI: build the benchmarks"
  cp "$build/starfield.img" "$dir/bench.img"
  cp "$vars" "$dir/vars.fd"
  mcopy -o -i "$dir/bench.img" "$build/uefi-bench/$name.EFI" "::/EFI/BOOT/$name.EFI"
  timeout 300 "${machine[@]}" -display none -serial null \
    -drive "if=pflash,format=raw,readonly=on,file=$code" -drive "if=pflash,format=raw,file=$dir/vars.fd" \
    -drive "file=$dir/bench.img,format=raw,if=none,id=disk" >/dev/null 2>&1 ||
    fail "QEMU failed or timed out on $arch"
  counts=$(mtype -i "$dir/bench.img" ::/RATE.TXT 2>/dev/null | tr -d '\r\n') ||
    fail "no RATE.TXT on $arch"
  printf '| %s | %s |\n' "$arch" "$counts"
done
