# The desktop's view of the program: menu entry, icons drawn from the demo
# at build time, AppStream metadata, manual pages, and the Debian package.
set(STARFIELD_MAINTAINER "starfield developers <starfield@maintainers.invalid>" CACHE STRING
  "The package's maintainer, name and address")
set(ICON_SIZES 16 22 24 32 48 64 128 256)
set(ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/icons)
add_executable(make_icons tools/make_icons.cpp)
target_link_libraries(make_icons PRIVATE starfield_png)
target_compile_options(make_icons PRIVATE ${STARFIELD_WARNINGS})
set(ICON_FILES)
foreach(size IN LISTS ICON_SIZES)
  list(APPEND ICON_FILES ${ICON_DIR}/${size}.png)
  install(FILES ${ICON_DIR}/${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME starfield.png)
endforeach()
add_custom_command(OUTPUT ${ICON_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ICON_DIR}
  COMMAND make_icons ${ICON_DIR} ${ICON_SIZES}
  DEPENDS make_icons
  COMMENT "Icons: drawn from the demo's frame"
  VERBATIM)

# Manual pages and the changelog go in gzip-compressed, without timestamps.
set(PACKAGING_DIR ${CMAKE_CURRENT_BINARY_DIR}/packaging)
# The release's date, for the manual pages, the metainfo and the changelog.
set(STARFIELD_RELEASE_DATE 2026-12-16)
set(STARFIELD_RELEASE_TIME "Wed, 16 Dec 2026 12:00:00 +0000")
foreach(file changelog starfield.6 starfield-capture.1 invalid.starfield.Starfield.metainfo.xml)
  configure_file(packaging/${file}.in ${PACKAGING_DIR}/${file} @ONLY)
endforeach()
set(COMPRESSED)
foreach(file ${PACKAGING_DIR}/starfield.6 ${PACKAGING_DIR}/starfield-capture.1
    ${PACKAGING_DIR}/changelog)
  get_filename_component(name ${file} NAME)
  get_filename_component(source ${file} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  add_custom_command(OUTPUT ${PACKAGING_DIR}/${name}.gz
    COMMAND gzip -9 -n -c ${source} > ${PACKAGING_DIR}/${name}.gz
    DEPENDS ${source}
    COMMENT "Packaging: compressing ${name}")
  list(APPEND COMPRESSED ${PACKAGING_DIR}/${name}.gz)
endforeach()
add_custom_target(desktop_files ALL DEPENDS ${ICON_FILES} ${COMPRESSED})
install(FILES ${PACKAGING_DIR}/starfield.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PACKAGING_DIR}/starfield-capture.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/starfield.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PACKAGING_DIR}/invalid.starfield.Starfield.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES packaging/copyright ${PACKAGING_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(CMAKE_CROSSCOMPILING)
  # The host build's files, where dos.cmake, bare.cmake and web.cmake put
  # their own.
  install(FILES ${STARFIELD_HOST_BUILD}/STARFLD.COM ${STARFIELD_HOST_BUILD}/starfield.img
    DESTINATION ${CMAKE_INSTALL_DATADIR}/starfield)
  if(EXISTS ${STARFIELD_HOST_BUILD}/starfield-usb.img)
    install(FILES ${STARFIELD_HOST_BUILD}/starfield-usb.img DESTINATION ${CMAKE_INSTALL_DATADIR}/starfield)
  endif()
  install(DIRECTORY ${STARFIELD_HOST_BUILD}/web/ DESTINATION ${CMAKE_INSTALL_DATADIR}/starfield/web)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME starfield)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${STARFIELD_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "256-colour star field streaming behind a shaded logo")
set(CPACK_PACKAGE_DESCRIPTION "A small full-screen graphics demo in the style of the VGA era: a
320 x 200, 256-colour star field streams out of the middle of the screen
behind a shaded logo until any key is pressed. It runs in a window, or with
no display in the terminal itself. Also included: the same demo as a 16-bit
DOS program (for DOSBox or a retro PC), as a disk image that boots a PC with
no DOS, and as a web page, and starfield-capture, which writes its frames as
PNG, GIF or raw video.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
