# The benchmarks (bench/run_all.sh runs them): the host's frame, the
# scaler's partial draw at three screen sizes, and the
# terminal's frames against libsixel's general encoder. STARBNCH.COM, the
# DOS program's, is built in cmake/dos.cmake with the DOS programs.
if(STARFIELD_BENCHMARKS)
  add_executable(frame_benchmark bench/frame_benchmark.cpp)
  target_link_libraries(frame_benchmark PRIVATE starfield_emulated_pc benchmark::benchmark)
  add_executable(scaler_benchmark bench/scaler_benchmark.cpp)
  target_link_libraries(scaler_benchmark PRIVATE starfield_front_end benchmark::benchmark)
  add_executable(frame_steps bench/frame_steps.cpp)
  target_link_libraries(frame_steps PRIVATE starfield_emulated_pc)
  add_executable(terminal_frames bench/terminal_frames.cpp)
  target_link_libraries(terminal_frames PRIVATE starfield_desktop starfield_emulated_pc PkgConfig::SIXEL)
endif()
