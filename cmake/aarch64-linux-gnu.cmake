# The toolchain of the arm64 build (tools/package arm64): Debian's cross
# compiler for arm64, with an arm64 Debian 12 folder (tools/arm64-root) as
# its sysroot, named by STARFIELD_ARM64_ROOT. The build's own tools (the
# font, the icons), the tests' discovery and the tests run arm64's code
# through qemu-user, which reads the libraries from that folder.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(STARFIELD_ARM64_TRIPLET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER ${STARFIELD_ARM64_TRIPLET}-g++)
# The package is stripped by cpack inside the folder (dpkg-shlibdeps reads
# the libraries only from there), where this is arm64's own strip.
set(CMAKE_STRIP /usr/bin/strip CACHE FILEPATH "strip, as run inside the arm64 folder")

# try_compile's projects read this file again: the folder goes with them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES STARFIELD_ARM64_ROOT)
if(NOT STARFIELD_ARM64_ROOT OR NOT IS_DIRECTORY "${STARFIELD_ARM64_ROOT}/usr/lib/${STARFIELD_ARM64_TRIPLET}")
  message(FATAL_ERROR "STARFIELD_ARM64_ROOT must name an arm64 Debian folder (tools/arm64-root)")
endif()
set(CMAKE_SYSROOT ${STARFIELD_ARM64_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The folder's .pc files, their paths read inside it.
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${STARFIELD_ARM64_ROOT})
set(ENV{PKG_CONFIG_LIBDIR}
  "${STARFIELD_ARM64_ROOT}/usr/lib/${STARFIELD_ARM64_TRIPLET}/pkgconfig:${STARFIELD_ARM64_ROOT}/usr/share/pkgconfig")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L ${STARFIELD_ARM64_ROOT})
