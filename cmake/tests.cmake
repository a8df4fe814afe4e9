# The test suite: the GoogleTest suites, and the end-to-end tests that drive
# the programs the other areas build (in a window, a terminal, DOSBox, QEMU,
# Chromium), each added only where its targets are.
if(STARFIELD_TESTS)
  enable_testing()
  include(GoogleTest)
  # Scripts run by the host's Python by path: a cross build puts its emulator
  # in front of an executable target, an imported one too.
  set(PYTHON ${Python3_EXECUTABLE})
  # One file per module, in the folder of the module it tests (src/ laid out
  # again under tests/); what they share is in tests/helpers/.
  add_executable(starfield_tests
    tests/demo/logo_tests.cpp
    tests/demo/palette_tests.cpp
    tests/demo/program_tests.cpp
    tests/demo/star_field_tests.cpp
    tests/demo/star_motion_tests.cpp
    tests/platform/frame_count_tests.cpp
    tests/platform/keyboard_buffer_tests.cpp
    tests/platform/random_tests.cpp
    tests/platform/time_of_day_tests.cpp
    tests/front_end/dac_colour_tests.cpp
    tests/front_end/frame_tracker_tests.cpp
    tests/front_end/picture_layout_tests.cpp
    tests/front_end/scaling/sharp_scaler_tests.cpp
    tests/front_end/presenter_tests.cpp
    tests/capture/capture_tests.cpp
    tests/desktop/tty/terminal_input_tests.cpp
    tests/desktop/loop/command_line_tests.cpp
    tests/front_end/frame_scheduler_tests.cpp
    tests/desktop/loop/machine_loop_tests.cpp
    tests/desktop/loop/run_saver_tests.cpp
    tests/desktop/loop/settings_tests.cpp
    tests/desktop/terminal/painter_tests.cpp
    tests/desktop/terminal/symbol_painter_tests.cpp
    tests/desktop/terminal/kitty_painter_tests.cpp
    tests/desktop/terminal/sixel_painter_tests.cpp
    tests/desktop/terminal/sixel_encoder_tests.cpp
    tests/desktop/terminal/terminal_capabilities_tests.cpp
    tests/desktop/wayland/buffer_copies_tests.cpp
    tests/front_end/text_screen_tests.cpp
    tests/front_end/closing_text_screen_tests.cpp
    tests/desktop/window_common/key_action_tests.cpp
    tests/desktop/saver/saver_target_tests.cpp
    tests/desktop/win32/saver_arguments_tests.cpp)
  # libsixel: the decoder, apart from our encoder, that reads the sixel back.
  target_link_libraries(starfield_tests PRIVATE
    starfield_capture_outputs starfield_desktop starfield_saver_arguments GIF::GIF PkgConfig::SIXEL
    GTest::gtest_main)
  target_include_directories(starfield_tests PRIVATE tests ${GENERATED_DIR})
  # starfield-capture with its progress line's clock stepped, for the test of that line.
  add_executable(capture_stepped_clock tests/helpers/capture_stepped_clock.cpp)
  target_link_libraries(capture_stepped_clock PRIVATE starfield_capture_tool)
  target_compile_options(capture_stepped_clock PRIVATE ${STARFIELD_WARNINGS})
  target_compile_definitions(starfield_tests PRIVATE
    STARFIELD_CAPTURE_PATH="$<TARGET_FILE:starfield-capture>" STARFIELD_VERSION="${PROJECT_VERSION}"
    STARFIELD_CAPTURE_STEPPED_CLOCK_PATH="$<TARGET_FILE:capture_stepped_clock>")
  add_dependencies(starfield_tests starfield-capture capture_stepped_clock)
  target_compile_options(starfield_tests PRIVATE ${STARFIELD_WARNINGS})
  # The arm64 build's programs that a test starts itself (starfield-capture)
  # run through binfmt_misc's qemu-user, which reads their libraries from the
  # arm64 folder that QEMU_LD_PREFIX names.
  set(UNIT_PROPERTIES LABELS unit)
  if(STARFIELD_ARM64_ROOT)
    set(ARM64_ENVIRONMENT "QEMU_LD_PREFIX=${STARFIELD_ARM64_ROOT}")
    list(APPEND UNIT_PROPERTIES ENVIRONMENT ${ARM64_ENVIRONMENT})
  endif()
  gtest_discover_tests(starfield_tests DISCOVERY_TIMEOUT 60 PROPERTIES ${UNIT_PROPERTIES})

  add_executable(x11_close_window tests/helpers/x11_close_window.cpp)
  target_link_libraries(x11_close_window PRIVATE X11::X11)
  # The tree's areas and the desktop's folders as floors: no include runs up one
  # (tests/layers_test.py).
  add_test(NAME desktop_layers
    COMMAND ${PYTHON} ${CMAKE_SOURCE_DIR}/tests/layers_test.py ${CMAKE_SOURCE_DIR})
  set_tests_properties(desktop_layers PROPERTIES LABELS unit)
  # Alone: its stand-in terminal must answer the program's questions within
  # the 150 ms the program gives them, which a browser test beside it on
  # two cores can make it miss.
  add_test(NAME terminal_end_to_end
    COMMAND ${PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/terminal_e2e.py $<TARGET_FILE:starfield>)
  set_tests_properties(terminal_end_to_end PROPERTIES
    TIMEOUT 300 LABELS e2e RUN_SERIAL ON ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  add_test(NAME desktop_end_to_end
    COMMAND ${PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/desktop_e2e.py
            $<TARGET_FILE:starfield> $<TARGET_FILE:x11_close_window>)
  # SDL and Xlib keep allocations until the process ends, by design.
  set_tests_properties(desktop_end_to_end PROPERTIES
    TIMEOUT 300 LABELS e2e ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

  # The window on Wayland with no X server: a headless sway, run (as it
  # refuses root) with the program by an unprivileged user; skipped, with a
  # message, where sway, grim or wtype is missing.
  add_test(NAME wayland_end_to_end
    COMMAND ${PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/wayland_e2e.py $<TARGET_FILE:starfield>)
  set_tests_properties(wayland_end_to_end PROPERTIES
    TIMEOUT 300 LABELS e2e ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

  if(TARGET starfield_web)
    find_program(NODE node REQUIRED)
    add_test(NAME web_page_in_chromium
      COMMAND ${NODE} --test ${CMAKE_SOURCE_DIR}/tests/web/page.test.mjs)
    set_tests_properties(web_page_in_chromium PROPERTIES TIMEOUT 600 LABELS e2e
      ENVIRONMENT "WEB_DIR=${CMAKE_CURRENT_BINARY_DIR}/web;CAPTURE=$<TARGET_FILE:starfield-capture>;CMAKE=${CMAKE_COMMAND}")
  endif()

  if(TARGET STARFLD)
    add_test(NAME dos_in_dosbox
      COMMAND ${PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/dos_e2e.py ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(dos_in_dosbox PROPERTIES TIMEOUT 600 LABELS e2e)
    # The benchmark scripts' failures, with stand-ins for the tools they run.
    add_test(NAME bench_scripts_fail_loudly
      COMMAND ${PYTHON} ${CMAKE_SOURCE_DIR}/tests/bench/bench_scripts_test.py
              ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(bench_scripts_fail_loudly PROPERTIES LABELS e2e)
  endif()

  if(TARGET STARFLD AND TARGET starfield_image)
    # The DOS program's start-up and the bare PC's boot sector and start-up,
    # up to the CPU check, are 8086 code: read from the objects, no emulator.
    add_test(NAME dos_and_bare_start_up_is_8086_code
      COMMAND ${PYTHON} ${CMAKE_SOURCE_DIR}/tests/platform/pc/start_up_8086_test.py
              ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(dos_and_bare_start_up_is_8086_code PROPERTIES LABELS unit)
  endif()

  if(TARGET starfield-frames_image)
    add_test(NAME bare_pc_in_qemu
      COMMAND ${PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/bare_pc_e2e.py ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(bare_pc_in_qemu PROPERTIES TIMEOUT 600 LABELS e2e)
    # The same image booted by UEFI firmware: EDK2 on x86-64 and arm64.
    add_test(NAME uefi_in_qemu
      COMMAND ${PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/uefi_e2e.py ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(uefi_in_qemu PROPERTIES TIMEOUT 600 LABELS e2e)
  endif()
  if(TARGET starfield-usb_image)
    # starfield-usb.img through shim: with Secure Boot on, its hash enrolled
    # in MokManager; and with it off.
    add_test(NAME secure_boot_in_qemu
      COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tests/e2e/secure_boot_e2e.py
              ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(secure_boot_in_qemu PROPERTIES TIMEOUT 600 LABELS e2e)
  endif()

  # tools/setup's own words, with stand-ins for apt-get and dpkg-query.
  add_test(NAME setup_says_sizes_as_read
    COMMAND ${PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/setup_test.py)
  set_tests_properties(setup_says_sizes_as_read PROPERTIES LABELS e2e)

  # The README's video recipe, run shorter, through ffmpeg.
  add_test(NAME readme_video_recipe
    COMMAND ${PYTHON} ${CMAKE_SOURCE_DIR}/tests/capture/video_recipe_test.py
            ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(readme_video_recipe PROPERTIES LABELS e2e)

  if(NOT STARFIELD_SANITIZE)
    # The package as tools/package builds it, with a build of its own.
    add_test(NAME debian_package
      COMMAND ${PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/package_test.py)
    set_tests_properties(debian_package PROPERTIES TIMEOUT 900 LABELS package)
    # The release folder, and every file in it built a second time elsewhere
    # to the same bytes; it builds with every core, so alone.
    add_test(NAME release_is_reproducible
      COMMAND ${PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/release_test.py)
    set_tests_properties(release_is_reproducible PROPERTIES TIMEOUT 3600 LABELS package
                         RUN_SERIAL ON)
  endif()

  if(TARGET STARFLD AND TARGET starfield_web)
    add_test(NAME ninja_rebuilds_what_a_header_touches
      COMMAND ${PYTHON} ${CMAKE_SOURCE_DIR}/tests/cmake/build_dependencies_test.py
              ${CMAKE_SOURCE_DIR})
    set_tests_properties(ninja_rebuilds_what_a_header_touches PROPERTIES TIMEOUT 600 LABELS e2e)
  endif()

  if(STARFIELD_SANITIZE)
    message(NOTICE "starfield: under the sanitizers the suite leaves out dos_in_dosbox, bare_pc_in_qemu, uefi_in_qemu, "
      "secure_boot_in_qemu, "
      "dos_and_bare_start_up_is_8086_code, bench_scripts_fail_loudly, web_page_in_chromium, ninja_rebuilds_what_a_header_touches, "
      "windows_under_wine, debian_package and release_is_reproducible: the DOS programs, the disk images, the page and the Windows programs are "
      "16-bit, wasm32 and mingw-w64's code, which the sanitizers cannot instrument, and the package is tested as shipped")
  endif()

  # The screensaver's (cmake/desktop.cmake).
  add_executable(x11_plain_window tests/helpers/x11_plain_window.cpp)
  target_link_libraries(x11_plain_window PRIVATE X11::X11)
  add_test(NAME saver_end_to_end
    COMMAND ${PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/saver_e2e.py
            $<TARGET_FILE:starfield> $<TARGET_FILE:x11_plain_window>)
  set_tests_properties(saver_end_to_end PROPERTIES
    TIMEOUT 300 LABELS e2e ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

  # The arm64 build (cmake/aarch64-linux-gnu.cmake) run under qemu-user, as
  # its unit tests are: its frames held against the host build's, the window
  # and the terminal screen (a few of their end-to-end cases), and its
  # package (tools/package arm64, STARFIELD_DEB) installed into a clean
  # copy of the folder.
  if(STARFIELD_ARM64_ROOT)
    add_test(NAME arm64_frames
      COMMAND ${PYTHON} ${CMAKE_SOURCE_DIR}/tests/capture/arm64_frames_test.py
              $<TARGET_FILE:starfield-capture> ${STARFIELD_HOST_BUILD}/starfield-capture)
    add_test(NAME arm64_window
      COMMAND ${PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/desktop_e2e.py
              $<TARGET_FILE:starfield> $<TARGET_FILE:x11_close_window>
              Desktop.test_window_shows_logo_and_stars_at_4_3_and_letterboxes
              Desktop.test_key_in_window_ends_with_the_credit_line)
    add_test(NAME arm64_terminal
      COMMAND ${PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/terminal_e2e.py $<TARGET_FILE:starfield>
              InTmux.test_symbols_show_the_picture_and_a_key_ends_with_the_credit_line)
    add_test(NAME arm64_package
      COMMAND ${PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/package_test.py)
    set_tests_properties(arm64_frames arm64_window arm64_terminal PROPERTIES
      TIMEOUT 600 LABELS arm64 ENVIRONMENT ${ARM64_ENVIRONMENT})
    set_tests_properties(arm64_package PROPERTIES TIMEOUT 1800 LABELS arm64
      ENVIRONMENT "${ARM64_ENVIRONMENT};STARFIELD_PACKAGE_ARCH=arm64")
  endif()

  # The Windows programs (cmake/windows.cmake): both under Wine in Xvfb with
  # openbox, in a prefix of the run's own, skipped with a message where Wine
  # or openbox is missing; and the zip as tools/package windows builds it,
  # with a build of its own.
  if(STARFIELD_BUILD_WINDOWS)
    add_test(NAME windows_under_wine
      COMMAND ${PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/windows_e2e.py
              ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(windows_under_wine PROPERTIES TIMEOUT 900 LABELS e2e)
    add_test(NAME windows_zip
      COMMAND ${PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/windows_package_test.py)
    set_tests_properties(windows_zip PROPERTIES TIMEOUT 900 LABELS package)
  endif()
endif()
