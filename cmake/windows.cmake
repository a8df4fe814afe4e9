# starfield.exe and starfield.scr: the desktop program and the screensaver
# for 64-bit Windows, cross-compiled by mingw-w64 in a build of their own
# (this same source tree configured with cmake/mingw-w64.cmake and
# STARFIELD_WINDOWS_ONLY, in build/windows/, which builds win32.cmake), put
# at the top of this build beside the others. Static: no DLL beyond
# Windows' own. STARFIELD_BUILD_WINDOWS, set in CMakeLists.txt, says whether
# mingw-w64 is there.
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
