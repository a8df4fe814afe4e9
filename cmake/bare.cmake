# starfield.img: the same demo booting a bare PC from a floppy, a hard disk
# or a USB stick, with only the BIOS. What the DOS program shares of the
# BIOS (src/platform/pc/), with the bare PC's own start-up, vectors, end and
# clock (src/platform/bare/); a boot sector in front, and the whole 1.44 MB
# image written by the linker (add_disk_image, cmake/freestanding.cmake).
# Built with the DOS programs, with their PC_FLAGS (cmake/dos.cmake).
if(STARFIELD_BUILD_DOS)
  set(BARE_PLATFORM_SOURCES
    src/platform/bare/boot.S
    src/platform/bare/bare_start.S
    src/platform/bare/bare_services.cpp
    src/platform/pc/bios_services.cpp
    src/platform/freestanding_runtime.cpp)
  add_disk_image(starfield PC_FLAGS ${PORTABLE_SOURCES} ${BARE_PLATFORM_SOURCES}
                 src/platform/pc/keyboard.cpp src/platform/bare/bare_clock.cpp)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/starfield.img DESTINATION ${CMAKE_INSTALL_DATADIR}/starfield)
  if(STARFIELD_TESTS)
    # The demo with its clock and frame count from QEMU's fw_cfg, writing
    # the window and the DAC after frame N to COM1, to hold against
    # starfield-capture's (beside FRMDUMP's in tests/frame_dumps/).
    add_disk_image(starfield-frames PC_FLAGS ${PORTABLE_SOURCES} ${BARE_PLATFORM_SOURCES}
                   src/platform/time_of_day.cpp src/platform/frame_count.cpp
                   tests/frame_dumps/bare_frame_dump.cpp)
  endif()
endif()
