# The emulated PC: the demo plus the host's platform services, no SDL.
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

# What the front ends share in presenting the machine.
add_library(starfield_front_end STATIC src/front_end/png_image.cpp src/front_end/picture_layout.cpp
  src/front_end/picture_scaler.cpp)
target_include_directories(starfield_front_end PUBLIC src/front_end)
target_link_libraries(starfield_front_end PUBLIC starfield_host PNG::PNG)
target_compile_options(starfield_front_end PRIVATE ${STARFIELD_WARNINGS})
