# The page: the same demo as WebAssembly, compiled by clang for wasm32
# (freestanding, no libraries), with a small JavaScript front end, in
# build/web/. STARFIELD_BUILD_WEB, set in CMakeLists.txt, says whether the
# tools for it are there.
if(STARFIELD_BUILD_WEB)
  set(WEB_DIR ${CMAKE_CURRENT_BINARY_DIR}/web)
  set(WEB_SOURCES ${PORTABLE_SOURCES} ${EMULATED_PC_SOURCES}
      src/emulated_pc/plain/plain_machine.cpp src/emulated_pc/web/web_services.cpp
      src/platform/time_of_day.cpp
      src/platform/freestanding_runtime.cpp)
  set(WEB_FLAGS --target=wasm32 -std=c++20 -O2 -ffreestanding -fno-exceptions -fno-rtti
      -fvisibility=hidden -I${CMAKE_SOURCE_DIR}/src/emulated_pc/plain
      -I${CMAKE_SOURCE_DIR}/src/emulated_pc ${STARFIELD_WARNINGS})
  link_freestanding(OUTPUT ${WEB_DIR}/starfield.wasm LABEL wasm32 COMPILER ${CLANG_CXX}
    FLAGS WEB_FLAGS LINK ${WASM_LD} --no-entry --strip-all SOURCES ${WEB_SOURCES})
  # The page's own files, copied as they are.
  set(WEB_PAGE_FILES index.html starfield.js manifest.webmanifest)
  set(WEB_FILES)
  foreach(name IN LISTS WEB_PAGE_FILES)
    add_custom_command(OUTPUT ${WEB_DIR}/${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_DIR}
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/${name} ${WEB_DIR}/${name}
      DEPENDS ${CMAKE_SOURCE_DIR}/web/${name}
      COMMENT "web: copying ${name}"
      VERBATIM)
    list(APPEND WEB_FILES ${WEB_DIR}/${name})
  endforeach()
  # The app's icons, at the sizes an installed page needs, drawn by the
  # same tool and from the same frame as the desktop's icons.
  set(WEB_ICON_SIZES 192 512)
  set(WEB_ICON_FILES)
  foreach(size IN LISTS WEB_ICON_SIZES)
    list(APPEND WEB_ICON_FILES ${WEB_DIR}/icons/${size}.png)
  endforeach()
  add_custom_command(OUTPUT ${WEB_ICON_FILES}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_DIR}/icons
    COMMAND make_icons ${WEB_DIR}/icons ${WEB_ICON_SIZES}
    DEPENDS make_icons
    COMMENT "web: the app's icons"
    VERBATIM)
  # The PC's numbers for the page's script, from the same headers.
  add_executable(page_constants tools/page_constants.cpp)
  target_link_libraries(page_constants PRIVATE starfield_emulated_pc)
  add_custom_command(OUTPUT ${WEB_DIR}/pc.js
    COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_DIR}
    COMMAND page_constants ${WEB_DIR}/pc.js
    DEPENDS page_constants
    COMMENT "web: writing the PC's numbers for the page"
    VERBATIM)
  list(APPEND WEB_FILES ${WEB_DIR}/pc.js ${WEB_DIR}/starfield.wasm)
  # Last, from all of the above: the script for the page opened from disk,
  # and the offline worker, versioned by a hash of every file it caches.
  set(WEB_GENERATED ${WEB_DIR}/starfield-disk.js ${WEB_DIR}/offline_worker.js)
  set(web_cached)
  foreach(file IN LISTS WEB_FILES WEB_ICON_FILES)
    file(RELATIVE_PATH name ${WEB_DIR} ${file})
    list(APPEND web_cached ${name})
  endforeach()
  list(JOIN web_cached "," web_cached)
  add_custom_command(OUTPUT ${WEB_GENERATED}
    COMMAND ${CMAKE_COMMAND} -DWEB_DIR=${WEB_DIR} -DFILES=${web_cached}
            -P ${CMAKE_SOURCE_DIR}/web/finish_page.cmake
    DEPENDS ${WEB_FILES} ${WEB_ICON_FILES} ${CMAKE_SOURCE_DIR}/web/finish_page.cmake
            ${CMAKE_SOURCE_DIR}/web/offline_worker.js
    COMMENT "web: the page from disk, the offline worker"
    VERBATIM)
  add_custom_target(starfield_web ALL DEPENDS ${WEB_FILES} ${WEB_ICON_FILES} ${WEB_GENERATED})
  install(FILES ${WEB_FILES} ${WEB_GENERATED} DESTINATION ${CMAKE_INSTALL_DATADIR}/starfield/web)
  install(FILES ${WEB_ICON_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/starfield/web/icons)
endif()
