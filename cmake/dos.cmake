# STARFLD.COM: the same demo as a real 16-bit DOS program (386 or later),
# compiled by the host's g++ as 16-bit code and linked as a flat .COM
# (add_dos_program, cmake/freestanding.cmake). STARFIELD_BUILD_DOS, set in
# CMakeLists.txt, says whether the tools for it are there.
if(STARFIELD_BUILD_DOS)
  # 16-bit code for a PC's real mode, with or without DOS. What the DOS
  # program and the bare PC share (src/platform/pc/) is on the include path
  # of both, so its video_window.h and console_services.h are theirs; the
  # DOS program adds src/platform/dos/, the services that need DOS, which
  # the bare PC does not see. cmake/bare.cmake builds with PC_FLAGS too.
  freestanding_flags(PC_FLAGS -m16 -march=i386 -std=c++20 -Os -ffreestanding -fno-exceptions
      -fno-rtti -fno-pic -fno-pie -fno-stack-protector -fno-asynchronous-unwind-tables
      -fno-unwind-tables -fno-threadsafe-statics -ffunction-sections -fdata-sections -nostdinc++
      -I${CMAKE_SOURCE_DIR}/src/platform/pc ${STARFIELD_WARNINGS})
  freestanding_flags(DOS_FLAGS ${PC_FLAGS} -I${CMAKE_SOURCE_DIR}/src/platform/dos)
  # Test helpers and benchmark variants also see the helpers' header.
  freestanding_flags(DOS_TOOL_FLAGS ${DOS_FLAGS} -I${CMAKE_SOURCE_DIR}/tests/dos)

  set(DOS_PLATFORM_SOURCES
    src/platform/dos/dos_start.S
    src/platform/dos/dos_services.cpp
    src/platform/pc/bios_services.cpp
    src/platform/freestanding_runtime.cpp)
  add_dos_program(STARFLD DOS_FLAGS ${PORTABLE_SOURCES} ${DOS_PLATFORM_SOURCES}
                  src/platform/pc/keyboard.cpp src/platform/dos/dos_clock.cpp)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/STARFLD.COM DESTINATION ${CMAKE_INSTALL_DATADIR}/starfield)
  # The benchmark variant: frames counted against the BIOS clock.
  add_dos_program(STARBNCH DOS_TOOL_FLAGS ${PORTABLE_SOURCES} ${DOS_PLATFORM_SOURCES}
                  bench/dos_frame_counter.cpp src/platform/dos/dos_clock.cpp)

  if(STARFIELD_TESTS)
    # Small DOS programs that set the scene for STARFLD.COM and read what it
    # left, in DOSBox.
    # They draw nothing, so they also run where there is no VGA, to look at
    # what STARFLD.COM leaves there.
    freestanding_flags(DOS_HELPER_FLAGS ${DOS_TOOL_FLAGS} -DSTART_WITHOUT_VGA_CHECK)
    set(DOS_HELPER_SOURCES src/platform/dos/dos_start.S src/platform/freestanding_runtime.cpp)
    add_dos_program(PUTKEY DOS_HELPER_FLAGS tests/dos/putkey.cpp ${DOS_HELPER_SOURCES})
    add_dos_program(SETMODE DOS_HELPER_FLAGS tests/dos/setmode.cpp ${DOS_HELPER_SOURCES})
    add_dos_program(DUMPSCR DOS_HELPER_FLAGS tests/dos/dumpscr.cpp ${DOS_HELPER_SOURCES})
    add_dos_program(BRKTSR DOS_TOOL_FLAGS tests/dos/brktsr.S)
    add_dos_program(EATMEM DOS_TOOL_FLAGS tests/dos/eatmem.S)
    # The demo with a fixed clock that writes the window and the DAC after
    # frame N, to hold against starfield-capture's. tests/frame_dumps/ holds
    # it beside the bare PC's, as both are test builds of the demo, never
    # shipped, that read the frame back alike.
    add_dos_program(FRMDUMP DOS_TOOL_FLAGS ${PORTABLE_SOURCES} ${DOS_PLATFORM_SOURCES}
                    src/platform/time_of_day.cpp tests/frame_dumps/dos_frame_dump.cpp)
  endif()
endif()
