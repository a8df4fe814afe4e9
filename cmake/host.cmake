# The text screen's VGA font, the system's console font
# (STARFIELD_CONSOLE_FONT) turned into a header at build time; the portable
# libraries, the UEFI applications and the Windows programs' build read it
# from STARFIELD_FONT_DIR.
add_executable(console_font tools/console_font.cpp tools/psf_font.cpp)
target_link_libraries(console_font PRIVATE ZLIB::ZLIB)
target_include_directories(console_font PRIVATE src)
target_compile_options(console_font PRIVATE ${STARFIELD_WARNINGS})
set(GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(STARFIELD_FONT_DIR ${GENERATED_DIR})
add_custom_command(OUTPUT ${GENERATED_DIR}/vga_font.h
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GENERATED_DIR}
  COMMAND console_font ${STARFIELD_CONSOLE_FONT} ${GENERATED_DIR}/vga_font.h
  DEPENDS console_font ${STARFIELD_CONSOLE_FONT} ${CMAKE_SOURCE_DIR}/src/front_end/font_shape.h
  COMMENT "Font: the VGA font for the text screen"
  VERBATIM)

include(${CMAKE_CURRENT_LIST_DIR}/portable.cmake)

# The frame as an indexed PNG, for the capture tool and the kitty painter:
# the front end's part that needs libpng.
add_library(starfield_png STATIC src/front_end/png_image.cpp)
target_include_directories(starfield_png PUBLIC src)
target_link_libraries(starfield_png PUBLIC starfield_front_end PNG::PNG)
target_compile_options(starfield_png PRIVATE ${STARFIELD_WARNINGS})
