# The firmware applications: the demo on the emulated PC as a UEFI
# application, \EFI\BOOT\BOOTX64.EFI for x86-64 and BOOTAA64.EFI for arm64,
# compiled by clang for the PE targets the firmware loads (freestanding, no
# libraries) and linked by lld. STARFIELD_BUILD_UEFI, set in CMakeLists.txt,
# says whether the tools are there; bare.cmake puts the applications into
# the disk image.
if(STARFIELD_BUILD_UEFI)
  set(UEFI_SOURCES ${PORTABLE_SOURCES} ${EMULATED_PC_SOURCES} ${FRONT_END_SOURCES}
      src/emulated_pc/plain/plain_machine.cpp src/platform/time_of_day.cpp
      src/platform/freestanding_runtime.cpp src/uefi/firmware_run.cpp src/uefi/gop_target.cpp
      src/uefi/runtime.cpp)
  # The frames image's applications (tests/frame_dumps/uefi/): the demo's
  # frame after N frames, from QEMU's fw_cfg, written to the volume.
  set(UEFI_FRAMES_SOURCES ${PORTABLE_SOURCES} ${EMULATED_PC_SOURCES}
      src/emulated_pc/plain/plain_machine.cpp src/platform/time_of_day.cpp
      src/platform/frame_count.cpp src/platform/freestanding_runtime.cpp
      tests/frame_dumps/uefi/uefi_frame_dump.cpp src/uefi/volume_file.cpp)
  set(UEFI_APPLICATIONS)
  set(UEFI_FRAMES_APPLICATIONS)
  # Architecture, the file's name the firmware looks for, flags of its own.
  # x86-64's firmware interrupts use the stack below the stack pointer: no
  # red zone.
  foreach(build IN ITEMS "x86_64 BOOTX64 -mno-red-zone" "aarch64 BOOTAA64")
    separate_arguments(build)
    list(POP_FRONT build arch name)
    freestanding_flags(UEFI_${arch}_FLAGS --target=${arch}-unknown-windows -std=c++20 -O2
        -ffreestanding -fno-exceptions -fno-rtti -fno-stack-protector -mno-stack-arg-probe
        -fno-asynchronous-unwind-tables ${build}
        -I${CMAKE_SOURCE_DIR}/src/emulated_pc/plain -I${CMAKE_SOURCE_DIR}/src/emulated_pc
        -I${STARFIELD_FONT_DIR} -DSTARFIELD_VERSION="${PROJECT_VERSION}" ${STARFIELD_WARNINGS})
    set(UEFI_${arch}_FLAGS_HEADERS ${STARFIELD_FONT_DIR}/vga_font.h)
    # -Brepro: a hash of the contents where the linker would write the time.
    set(link ${CLANG_CXX} --target=${arch}-unknown-windows -fuse-ld=lld -nostdlib
             -Wl,-subsystem:efi_application -Wl,-entry:efi_main -Wl,-Brepro)
    # The applications carry the .sbat section that shim asks of its second
    # stage (starfield-usb.img), the same bytes on both images.
    link_freestanding(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/uefi/${name}.EFI LABEL UEFI-${arch}
      COMPILER ${CLANG_CXX} FLAGS UEFI_${arch}_FLAGS LINK ${link}
      SOURCES ${UEFI_SOURCES} src/uefi/uefi_main.cpp src/uefi/sbat.cpp
              src/uefi/${arch}/counter.cpp)
    list(APPEND UEFI_APPLICATIONS ${CMAKE_CURRENT_BINARY_DIR}/uefi/${name}.EFI)
    if(STARFIELD_TESTS)
      link_freestanding(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/uefi-frames/${name}.EFI
        LABEL UEFI-FRAMES-${arch} COMPILER ${CLANG_CXX} FLAGS UEFI_${arch}_FLAGS LINK ${link}
        SOURCES ${UEFI_FRAMES_SOURCES} tests/frame_dumps/uefi/${arch}_fw_cfg_access.cpp)
      list(APPEND UEFI_FRAMES_APPLICATIONS ${CMAKE_CURRENT_BINARY_DIR}/uefi-frames/${name}.EFI)
    endif()
    if(STARFIELD_BENCHMARKS)
      # The application's frame rate in QEMU (bench/uefi_frame_rate.sh).
      link_freestanding(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/uefi-bench/${name}.EFI
        LABEL UEFI-BENCH-${arch} COMPILER ${CLANG_CXX} FLAGS UEFI_${arch}_FLAGS LINK ${link}
        TARGET uefi_bench_${arch}
        SOURCES ${UEFI_SOURCES} bench/uefi/frame_rate.cpp src/uefi/volume_file.cpp
                src/uefi/${arch}/counter.cpp)
    endif()
  endforeach()
endif()
