# starfield-capture: the demo headless, as PNG, GIF, raw and rgb frames.
add_library(starfield_capture_outputs STATIC src/capture/outputs.cpp)
target_include_directories(starfield_capture_outputs PUBLIC src)
target_link_libraries(starfield_capture_outputs PUBLIC starfield_png PkgConfig::CGIF)
target_compile_options(starfield_capture_outputs PRIVATE ${STARFIELD_WARNINGS})
# The tool as a function of its command line and the progress line's clock.
add_library(starfield_capture_tool STATIC src/capture/capture_tool.cpp src/capture/command_line.cpp
  src/capture/progress.cpp)
target_link_libraries(starfield_capture_tool PUBLIC starfield_capture_outputs PRIVATE CLI11::CLI11)
target_compile_options(starfield_capture_tool PRIVATE ${STARFIELD_WARNINGS})
target_compile_definitions(starfield_capture_tool PRIVATE STARFIELD_VERSION="${PROJECT_VERSION}")
add_executable(starfield-capture src/capture/capture_main.cpp)
target_link_libraries(starfield-capture PRIVATE starfield_capture_tool)
target_compile_options(starfield-capture PRIVATE ${STARFIELD_WARNINGS})
install(TARGETS starfield-capture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
