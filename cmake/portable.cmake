# The libraries of plain C++ with no system's library, which the host's
# build (host.cmake, desktop.cmake) and the Windows programs' (win32.cmake)
# both link. starfield_emulated_pc: the demo on the emulated PC, with what a
# hosted process adds to the machine (host/).
add_library(starfield_emulated_pc STATIC
  ${PORTABLE_SOURCES}
  ${EMULATED_PC_SOURCES}
  src/platform/time_of_day.cpp
  src/platform/frame_count.cpp
  src/emulated_pc/host/machine.cpp
  src/emulated_pc/host/host_services.cpp)
# The one root, src/, and the emulated PC's own video_window.h and
# console_services.h, which the platform's headers include by name.
target_include_directories(starfield_emulated_pc PUBLIC src src/emulated_pc/host src/emulated_pc)
target_compile_options(starfield_emulated_pc PRIVATE ${STARFIELD_WARNINGS})
set_source_files_properties(${PORTABLE_SOURCES} ${EMULATED_PC_SOURCES} PROPERTIES
  COMPILE_OPTIONS "${DEMO_FREESTANDING_FLAGS}")

# The sharp scaler and over it the presenter, the one way to the pixels of
# every front end that draws into pixels of its own; where the picture goes
# in a window; the PC's text screen in the VGA font (from STARFIELD_FONT_DIR)
# and its blinking at the end of a run. Freestanding as the demo is, so that
# the UEFI applications (uefi.cmake) draw with the same; the desktop's heap
# is the presenter's memory here.
set(FRONT_END_SOURCES
  src/front_end/scaling/sharp_scaler.cpp
  src/front_end/scaling/change_scan.cpp
  src/front_end/scaling/merge.cpp
  src/front_end/picture_layout.cpp
  src/front_end/presenter.cpp
  src/front_end/text_screen.cpp
  src/front_end/closing_text_screen.cpp
  src/front_end/frame_scheduler.cpp)
add_library(starfield_front_end STATIC ${FRONT_END_SOURCES} ${STARFIELD_FONT_DIR}/vga_font.h
  src/front_end/heap_memory.cpp)
target_include_directories(starfield_front_end PUBLIC src PRIVATE ${STARFIELD_FONT_DIR})
target_link_libraries(starfield_front_end PUBLIC starfield_emulated_pc)
target_compile_options(starfield_front_end PRIVATE ${STARFIELD_WARNINGS})
set_source_files_properties(${FRONT_END_SOURCES} PROPERTIES
  COMPILE_OPTIONS "${DEMO_FREESTANDING_FLAGS}")

# The machine loop's portable half, which a host without POSIX links as it
# is: it reaches the system only through its Screen and Console.
add_library(starfield_loop STATIC
  src/desktop/loop/settings.cpp
  src/desktop/loop/command_line.cpp
  src/desktop/loop/machine_loop.cpp)
target_include_directories(starfield_loop PUBLIC src)
target_link_libraries(starfield_loop PUBLIC starfield_emulated_pc starfield_front_end)
target_compile_options(starfield_loop PRIVATE ${STARFIELD_WARNINGS})

# The Windows screensaver's arguments, read apart from Win32: plain C++, so
# that the host's tests take them too.
add_library(starfield_saver_arguments STATIC src/desktop/win32/saver_arguments.cpp)
target_include_directories(starfield_saver_arguments PUBLIC src)
target_compile_options(starfield_saver_arguments PRIVATE ${STARFIELD_WARNINGS})
