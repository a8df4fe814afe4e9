include(${CMAKE_CURRENT_LIST_DIR}/portable.cmake)

# What the front ends share in presenting the machine.
add_library(starfield_front_end STATIC src/front_end/png_image.cpp)
target_include_directories(starfield_front_end PUBLIC src)
target_link_libraries(starfield_front_end PUBLIC starfield_picture PNG::PNG)
target_compile_options(starfield_front_end PRIVATE ${STARFIELD_WARNINGS})
