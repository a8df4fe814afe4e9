# The fuzz targets (tests/fuzz/): every parser of what a user, a terminal, a
# window system or a firmware hands the program, under libFuzzer with
# AddressSanitizer and UBSan, built by clang apart from the host's compiler
# through the freestanding build's rules (their compile and link commands
# are the compiler's own). tools/fuzz runs them for as long as asked; the
# suite runs each over its corpus and for a few seconds more (label fuzz).
# STARFIELD_BUILD_FUZZ, set in CMakeLists.txt, says whether clang links a
# fuzzer here.
if(STARFIELD_BUILD_FUZZ)
  # The parsers themselves are instrumented for coverage as the targets are.
  freestanding_flags(FUZZ_FLAGS -std=c++20 -O1 -g -fno-omit-frame-pointer
      -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
      -DSTARFIELD_VERSION="${PROJECT_VERSION}" -I${CMAKE_SOURCE_DIR}/tools ${STARFIELD_WARNINGS})
  set(FUZZ_TARGETS)
  # add_fuzzer(NAME SOURCES...): tests/fuzz/NAME_fuzz.cpp over SOURCES, as
  # fuzz/NAME_fuzz, with its corpus in tests/fuzz/NAME/. The build's own
  # tools (tools/) are found as src/ is.
  function(add_fuzzer name)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/fuzz/${name}_fuzz)
    link_freestanding(OUTPUT ${output} LABEL FUZZ-${name} COMPILER ${CLANG_CXX} FLAGS FUZZ_FLAGS
      LINK ${CLANG_CXX} -fsanitize=fuzzer,address,undefined
      SOURCES tests/fuzz/${name}_fuzz.cpp ${ARGN})
    set(FUZZ_TARGETS ${FUZZ_TARGETS} ${output} PARENT_SCOPE)
    if(STARFIELD_TESTS)
      add_test(NAME fuzz_${name}
        COMMAND ${CMAKE_SOURCE_DIR}/tests/fuzz/run_fuzzer.sh ${output}
                ${CMAKE_SOURCE_DIR}/tests/fuzz/${name} ${CMAKE_CURRENT_BINARY_DIR}/fuzz/${name}-found 10)
      set_tests_properties(fuzz_${name} PROPERTIES TIMEOUT 120 LABELS fuzz)
    endif()
  endfunction()
  add_fuzzer(terminal_input src/desktop/tty/terminal_input.cpp)
  add_fuzzer(clock src/platform/time_of_day.cpp src/platform/frame_count.cpp)
  add_fuzzer(arguments src/desktop/loop/command_line.cpp src/desktop/loop/settings.cpp
             src/desktop/saver/saver_target.cpp src/desktop/win32/saver_arguments.cpp)
  add_fuzzer(capture_command_line src/capture/command_line.cpp src/platform/time_of_day.cpp)
  add_fuzzer(psf_font tools/psf_font.cpp)
  add_custom_target(fuzzers ALL DEPENDS ${FUZZ_TARGETS})
endif()
