# starfield: the desktop program. SDL stays in src/desktop/sdl/, Xlib in
# src/desktop/x11/, libwayland-client in src/desktop/wayland/.

add_library(starfield_desktop STATIC
  src/desktop/window_common/key_action.cpp
  src/desktop/wayland/buffer_copies.cpp
  src/desktop/tty/terminal.cpp
  src/desktop/tty/terminal_input.cpp
  src/desktop/tty/terminal_keyboard.cpp
  src/desktop/tty/signals.cpp
  src/desktop/loop/posix_console.cpp
  src/desktop/terminal/terminal_capabilities.cpp
  src/desktop/terminal/terminal_colours.cpp
  src/desktop/terminal/painter.cpp
  src/desktop/terminal/symbol_painter.cpp
  src/desktop/terminal/kitty_painter.cpp
  src/desktop/terminal/sixel_encoder.cpp
  src/desktop/terminal/sixel_painter.cpp
  src/desktop/terminal/terminal_screen.cpp
  src/desktop/saver/saver_target.cpp)
# Includes across folders are written from src/ ("desktop/tty/terminal.h"),
# so that one running up a layer shows in review (tests/layers_test.py).
target_include_directories(starfield_desktop PUBLIC src)
target_link_libraries(starfield_desktop PUBLIC starfield_loop starfield_png)
target_compile_options(starfield_desktop PRIVATE ${STARFIELD_WARNINGS})
# Xlib: whether a window manager runs to carry out fullscreen, and a lost
# X server in one line, for the window and the screensaver alike, as a
# window destroyed under the program is.
if(NOT TARGET X11::Xext)
  message(FATAL_ERROR "starfield: libXext (libxext-dev) is needed for the screensaver's MIT-SHM")
endif()
add_executable(starfield src/desktop/main.cpp src/desktop/sdl/window_screen.cpp
  src/desktop/sdl/window_keys.cpp src/desktop/sdl/window_pixels.cpp
  src/desktop/sdl/window_events.cpp src/desktop/sdl/window_fullscreen.cpp
  src/desktop/x11/x11_server.cpp src/desktop/x11/x11_picture.cpp
  src/desktop/wayland/wayland_buffers.cpp src/desktop/saver/saver_screen.cpp
  src/desktop/x11/saver_window.cpp)
target_link_libraries(starfield PRIVATE starfield_desktop starfield_emulated_pc SDL2::SDL2 X11::X11
  X11::Xext PkgConfig::WAYLAND_CLIENT)
target_compile_options(starfield PRIVATE ${STARFIELD_WARNINGS})
# --version answers with the project's version, as starfield-capture does.
target_compile_definitions(starfield PRIVATE STARFIELD_VERSION="${PROJECT_VERSION}")
# Debian puts games in /usr/games.
install(TARGETS starfield RUNTIME DESTINATION games)

# The screensaver (saver/, with its window's Xlib in x11/, in the lists
# above): starfield as a hack of XScreenSaver, drawing with Xlib into the
# window the saver gives it, through MIT-SHM (libXext) where the X server
# offers it.
# Where Debian's XScreenSaver finds its hacks and their settings, as its own
# hack packages install them; the hack is the program itself.
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/saver)
file(CREATE_LINK ../../games/starfield ${CMAKE_CURRENT_BINARY_DIR}/saver/starfield SYMBOLIC)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/saver/starfield
  DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
install(FILES packaging/starfield.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
