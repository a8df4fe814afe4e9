# The Windows programs themselves, built by the sub-build that windows.cmake
# starts (this tree configured with cmake/mingw-w64.cmake and
# STARFIELD_WINDOWS_ONLY): starfield.exe and starfield.scr over the portable
# libraries, and the test helpers that run under Wine.
if(NOT CMAKE_CROSSCOMPILING OR NOT WIN32)
  message(FATAL_ERROR "STARFIELD_WINDOWS_ONLY builds with cmake/mingw-w64.cmake as the toolchain")
endif()
if(NOT STARFIELD_WINDOWS_OUTPUT_DIR)
  set(STARFIELD_WINDOWS_OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR})
endif()
if(NOT EXISTS ${STARFIELD_WINDOWS_FONT_DIR}/vga_font.h)
  message(FATAL_ERROR "STARFIELD_WINDOWS_FONT_DIR names no folder with the host build's vga_font.h")
endif()
# The host's hardening keeps its compile flags (the stack protector and
# _FORTIFY_SOURCE's checks come with mingw-w64's libssp, linked in); its
# link flags are ELF's, which a PE has no use for: mingw-w64's linker makes
# every program relocatable (ASLR, high-entropy) with data not executable.
set_property(DIRECTORY PROPERTY LINK_OPTIONS "")
if(STARFIELD_HARDENING)
  # The driver links libssp when it sees the flag.
  add_link_options(-fstack-protector-strong)
endif()
# Static: libstdc++, libgcc and the C++ runtime's threads go into each
# program, so that it runs from wherever it is copied.
add_link_options(-static -static-libgcc -static-libstdc++)
# A release leaves out the symbols, as Debian's packages do.
add_link_options($<$<CONFIG:Release>:-s>)
# The linker would put the time of the link in the PE header (and so in its
# checksum): without it, the same source links the same bytes.
add_link_options(-Wl,--no-insert-timestamp)

set(STARFIELD_FONT_DIR ${STARFIELD_WINDOWS_FONT_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/portable.cmake)
# mingw-w64's C library has localtime_r, the clock's, where POSIX is asked
# for.
target_compile_definitions(starfield_emulated_pc PRIVATE _POSIX_C_SOURCE=200112L)

# What the two programs share: the machine loop's portable half and the
# settings, the presenter and the closing text screen (its font made by the
# host's build, which passes its folder), the keys as the Linux window has
# them, and the Win32 picture and pacing.
add_library(starfield_windows_core STATIC
  src/desktop/window_common/key_action.cpp
  src/desktop/win32/win32_picture.cpp
  src/desktop/win32/win32_keys.cpp)
target_include_directories(starfield_windows_core PUBLIC src)
target_link_libraries(starfield_windows_core PUBLIC starfield_loop starfield_front_end
  starfield_saver_arguments winmm)
target_compile_options(starfield_windows_core PRIVATE ${STARFIELD_WARNINGS})
# Unicode Win32 names only, and none of windows.h's min and max macros.
target_compile_definitions(starfield_windows_core PUBLIC UNICODE _UNICODE NOMINMAX
  WIN32_LEAN_AND_MEAN)

# GUI programs (-mwindows): no console window opens with them. Put beside
# the host's programs.
add_executable(starfield_exe WIN32 src/desktop/win32/starfield_main.cpp
  src/desktop/win32/windows_window.cpp)
set_target_properties(starfield_exe PROPERTIES OUTPUT_NAME starfield
  RUNTIME_OUTPUT_DIRECTORY ${STARFIELD_WINDOWS_OUTPUT_DIR})
target_compile_definitions(starfield_exe PRIVATE STARFIELD_VERSION="${PROJECT_VERSION}")
# The screensaver: Windows finds a saver by its .scr suffix.
add_executable(starfield_scr WIN32 src/desktop/win32/saver_main.cpp
  src/desktop/win32/windows_saver.cpp)
set_target_properties(starfield_scr PROPERTIES OUTPUT_NAME starfield SUFFIX .scr
  RUNTIME_OUTPUT_DIRECTORY ${STARFIELD_WINDOWS_OUTPUT_DIR})
foreach(program starfield_exe starfield_scr)
  target_link_libraries(${program} PRIVATE starfield_windows_core)
  target_compile_options(${program} PRIVATE ${STARFIELD_WARNINGS})
endforeach()

if(STARFIELD_TESTS)
  # The emulated PC as built here, writing a frame for a test under Wine to
  # hold against the native starfield-capture.
  add_executable(windows_frame_dump tests/helpers/windows_frame_dump.cpp)
  target_link_libraries(windows_frame_dump PRIVATE starfield_emulated_pc)
  target_compile_options(windows_frame_dump PRIVATE ${STARFIELD_WARNINGS})
  # Stands in for the Display Settings' preview: a window whose handle
  # starfield.scr /p is given.
  add_executable(windows_preview_host tests/helpers/windows_preview_host.cpp)
  target_compile_options(windows_preview_host PRIVATE ${STARFIELD_WARNINGS})
  target_compile_definitions(windows_preview_host PRIVATE UNICODE _UNICODE)
endif()
