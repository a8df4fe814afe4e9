include(${CMAKE_CURRENT_LIST_DIR}/portable.cmake)

# The frame as an indexed PNG, for the capture tool and the kitty painter:
# the front end's part that needs libpng.
add_library(starfield_png STATIC src/front_end/png_image.cpp)
target_include_directories(starfield_png PUBLIC src)
target_link_libraries(starfield_png PUBLIC starfield_front_end PNG::PNG)
target_compile_options(starfield_png PRIVATE ${STARFIELD_WARNINGS})
