# starfield_host, the emulated PC: the demo plus the host's platform
# services, plain C++ with no system's library. Included by the host's build
# (host.cmake) and by the Windows programs' (windows.cmake).
add_library(starfield_host STATIC
  ${PORTABLE_SOURCES}
  ${STEPPED_MACHINE_SOURCES}
  src/platform/time_of_day.cpp
  src/platform/frame_count.cpp
  src/platform/host/machine.cpp
  src/platform/host/host_services.cpp)
target_include_directories(starfield_host PUBLIC src/demo src/platform src/platform/host)
target_compile_options(starfield_host PRIVATE ${STARFIELD_WARNINGS})
set_source_files_properties(${PORTABLE_SOURCES} ${STEPPED_MACHINE_SOURCES} PROPERTIES
  COMPILE_OPTIONS "${DEMO_FREESTANDING_FLAGS}")
