# The toolchain of the Windows programs' sub-build (cmake/windows.cmake):
# Debian's mingw-w64 cross compiler for 64-bit Windows, its win32 thread
# model (the default alternative, which needs no winpthread DLL).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(STARFIELD_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER ${STARFIELD_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${STARFIELD_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${STARFIELD_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
