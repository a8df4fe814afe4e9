# starfield.exe and starfield.scr: the desktop program and the screensaver
# for 64-bit Windows, cross-compiled by mingw-w64 in a build of their own
# (this same source tree configured with cmake/mingw-w64.cmake and
# STARFIELD_WINDOWS_ONLY, in build/windows/), put at the top of this build
# beside the others. Static: no DLL beyond Windows' own.
if(NOT STARFIELD_WINDOWS_ONLY)
  option(STARFIELD_WINDOWS "Build the Windows programs where mingw-w64 is installed" ON)
  find_program(MINGW_CXX x86_64-w64-mingw32-g++)
  set(STARFIELD_BUILD_WINDOWS OFF)
  if(NOT STARFIELD_WINDOWS)
  elseif(STARFIELD_SANITIZE)
    # Windows code, which the host's sanitizers cannot instrument.
    if(STARFIELD_TESTS)
      message(NOTICE "starfield: under the sanitizers the suite leaves out windows_under_wine: "
        "the Windows programs are mingw-w64's code, which the sanitizers cannot instrument")
    endif()
  elseif(MINGW_CXX)
    set(STARFIELD_BUILD_WINDOWS ON)
  else()
    list(APPEND STARFIELD_SKIPPED
      "the Windows programs (needs mingw-w64: apt install g++-mingw-w64-x86-64)")
  endif()

  if(STARFIELD_BUILD_WINDOWS)
    include(ExternalProject)
    # The text screen's font, made by this build's own tool, which the
    # cross compiler cannot build.
    add_custom_target(windows_font DEPENDS ${GENERATED_DIR}/vga_font.h)
    set(WINDOWS_PRODUCTS ${CMAKE_CURRENT_BINARY_DIR}/starfield.exe
        ${CMAKE_CURRENT_BINARY_DIR}/starfield.scr)
    set(WINDOWS_HELPERS_DIR ${CMAKE_CURRENT_BINARY_DIR}/windows)
    ExternalProject_Add(starfield_windows
      SOURCE_DIR ${CMAKE_SOURCE_DIR}
      BINARY_DIR ${CMAKE_CURRENT_BINARY_DIR}/windows
      CMAKE_GENERATOR ${CMAKE_GENERATOR}
      CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64.cmake
        -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
        -DSTARFIELD_WINDOWS_ONLY=ON
        -DSTARFIELD_WERROR=${STARFIELD_WERROR}
        -DSTARFIELD_TESTS=${STARFIELD_TESTS}
        -DSTARFIELD_WINDOWS_FONT_DIR=${GENERATED_DIR}
        -DSTARFIELD_WINDOWS_OUTPUT_DIR=${CMAKE_CURRENT_BINARY_DIR}
      # Its own Ninja decides what is out of date.
      BUILD_ALWAYS ON
      BUILD_BYPRODUCTS ${WINDOWS_PRODUCTS}
      INSTALL_COMMAND ""
      DEPENDS windows_font)
    set_target_properties(starfield_windows PROPERTIES EXCLUDE_FROM_ALL OFF)
  endif()

  if(STARFIELD_TESTS)
    # The screensaver's arguments are plain C++: tested on every host.
    target_sources(starfield_tests PRIVATE tests/desktop/win32/saver_arguments_tests.cpp
      src/desktop/win32/saver_arguments.cpp)
    if(STARFIELD_BUILD_WINDOWS)
      # Both programs under Wine in Xvfb with openbox, in a prefix of the
      # run's own; skipped, with a message, where Wine or openbox is missing.
      add_test(NAME windows_under_wine
        COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tests/e2e/windows_e2e.py
                ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(windows_under_wine PROPERTIES TIMEOUT 900 LABELS e2e)
      # The zip as tools/package windows builds it, with a build of its own.
      add_test(NAME windows_zip
        COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tests/tools/windows_package_test.py)
      set_tests_properties(windows_zip PROPERTIES TIMEOUT 900 LABELS package)
    endif()
  endif()
  return()
endif()

# From here: the sub-build, with the mingw-w64 toolchain.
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

include(${CMAKE_CURRENT_LIST_DIR}/portable.cmake)
# mingw-w64's C library has localtime_r, the clock's, where POSIX is asked
# for.
target_compile_definitions(starfield_host PRIVATE _POSIX_C_SOURCE=200112L)

# What the two programs share: the machine loop's portable half and the
# settings, the presenter, the closing text screen (its font made by the
# host's build, which passes its folder) and the keys as the Linux window
# has them, and the Win32 picture and pacing.
add_library(starfield_windows_core STATIC
  src/desktop/window_common/text_screen.cpp
  src/desktop/window_common/closing_text_screen.cpp
  src/desktop/window_common/key_action.cpp
  src/desktop/win32/win32_picture.cpp
  src/desktop/win32/win32_keys.cpp
  src/desktop/win32/saver_arguments.cpp)
target_include_directories(starfield_windows_core PUBLIC src
  PRIVATE ${STARFIELD_WINDOWS_FONT_DIR})
target_link_libraries(starfield_windows_core PUBLIC starfield_loop starfield_picture winmm)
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
  target_link_libraries(windows_frame_dump PRIVATE starfield_host)
  target_compile_options(windows_frame_dump PRIVATE ${STARFIELD_WARNINGS})
  # Stands in for the Display Settings' preview: a window whose handle
  # starfield.scr /p is given.
  add_executable(windows_preview_host tests/helpers/windows_preview_host.cpp)
  target_compile_options(windows_preview_host PRIVATE ${STARFIELD_WARNINGS})
  target_compile_definitions(windows_preview_host PRIVATE UNICODE _UNICODE)
endif()
