include(${CMAKE_CURRENT_LIST_DIR}/host_machine.cmake)

# What the front ends share in presenting the machine.
add_library(starfield_front_end STATIC src/front_end/png_image.cpp src/front_end/picture_layout.cpp
  src/front_end/picture_scaler.cpp)
target_include_directories(starfield_front_end PUBLIC src/front_end)
target_link_libraries(starfield_front_end PUBLIC starfield_host PNG::PNG)
target_compile_options(starfield_front_end PRIVATE ${STARFIELD_WARNINGS})
