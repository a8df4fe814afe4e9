# starfield.img: the same demo booting a bare PC from a floppy, a hard disk
# or a USB stick, with only the BIOS. What the DOS program shares of the
# BIOS (src/platform/pc/), with the bare PC's own start-up, vectors, end and
# clock (src/platform/bare/); a boot sector in front, and the whole 1.44 MB
# image written by the linker (add_disk_image, cmake/freestanding.cmake) as
# starfield-bios.img; starfield.img is that image with the UEFI applications
# (uefi.cmake) added to its FAT volume, which changes no sector that a BIOS
# boots from (0..127). Built with the DOS programs, with their PC_FLAGS
# (cmake/dos.cmake).
# add_uefi_applications(NAME APPLICATIONS...): NAME.img, the image
# NAME-bios.img with APPLICATIONS (none where the build makes none) in
# \EFI\BOOT of its volume; the target NAME_image builds it.
# mtools as these images are written: the files' times in the directory are
# the source's (mtools reads SOURCE_DATE_EPOCH), and FAT keeps local time,
# which is UTC here, so that the image is the same from every build wherever
# it runs.
set(MTOOLS ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${STARFIELD_SOURCE_DATE_EPOCH} TZ=UTC0)
function(add_uefi_applications name)
  set(image ${CMAKE_CURRENT_BINARY_DIR}/${name}.img)
  set(bios_image ${CMAKE_CURRENT_BINARY_DIR}/${name}-bios.img)
  set(add_files)
  if(ARGN)
    set(add_files
      COMMAND ${MTOOLS} ${MMD} -i ${image} ::/EFI ::/EFI/BOOT
      COMMAND ${MTOOLS} ${MCOPY} -i ${image} ${ARGN} ::/EFI/BOOT/)
  endif()
  add_custom_command(OUTPUT ${image}
    COMMAND ${CMAKE_COMMAND} -E copy ${bios_image} ${image}
    ${add_files}
    DEPENDS ${bios_image} ${ARGN}
    COMMENT "BARE: ${name}.img, the BIOS's image with the UEFI applications"
    VERBATIM)
  add_custom_target(${name}_image ALL DEPENDS ${image})
endfunction()

if(STARFIELD_BUILD_DOS)
  set(BARE_PLATFORM_SOURCES
    src/platform/bare/boot.S
    src/platform/bare/bare_start.S
    src/platform/bare/bare_services.cpp
    src/platform/pc/bios_services.cpp
    src/platform/freestanding_runtime.cpp)
  add_disk_image(starfield-bios PC_FLAGS ${PORTABLE_SOURCES} ${BARE_PLATFORM_SOURCES}
                 src/platform/pc/keyboard.cpp src/platform/bare/bare_clock.cpp)
  add_uefi_applications(starfield ${UEFI_APPLICATIONS})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/starfield.img DESTINATION ${CMAKE_INSTALL_DATADIR}/starfield)
  if(STARFIELD_BUILD_USB_IMAGE)
    # starfield-usb.img: the same boot sector and program on a 2.88 MB
    # floppy's layout (36 sectors a track, clusters of 2 sectors, 240 root
    # entries), the smallest that holds shim and MokManager (1.9 MB
    # together) beside the applications, where a 1.44 MB one has room for
    # 1.4 MB. In \EFI\BOOT:
    # shim as BOOTX64.EFI, which the firmware verifies against Microsoft's
    # key; MokManager beside it, which shim starts when it refuses its
    # second stage; that second stage, grubx64.efi as shim names it, our
    # x86-64 application, which shim runs once its hash is enrolled; and
    # BOOTAA64.EFI, which no shim precedes. No fallback (fbx64.efi), which
    # would write boot entries into the firmware.
    freestanding_flags(USB_PC_FLAGS ${PC_FLAGS} -Wa,--defsym,FLOPPY_SECTORS_PER_TRACK=36
                       -Wa,--defsym,CLUSTER_SECTORS=2 -Wa,--defsym,ROOT_DIRECTORY_ENTRIES=240)
    add_disk_image(starfield-usb-bios USB_PC_FLAGS ${PORTABLE_SOURCES} ${BARE_PLATFORM_SOURCES}
                   src/platform/pc/keyboard.cpp src/platform/bare/bare_clock.cpp)
    set(usb_image ${CMAKE_CURRENT_BINARY_DIR}/starfield-usb.img)
    set(usb_bios_image ${CMAKE_CURRENT_BINARY_DIR}/starfield-usb-bios.img)
    set(applications ${CMAKE_CURRENT_BINARY_DIR}/uefi)
    add_custom_command(OUTPUT ${usb_image}
      COMMAND ${CMAKE_COMMAND} -E copy ${usb_bios_image} ${usb_image}
      COMMAND ${MTOOLS} ${MMD} -i ${usb_image} ::/EFI ::/EFI/BOOT
      COMMAND ${MTOOLS} ${MCOPY} -i ${usb_image} ${STARFIELD_SHIM} ::/EFI/BOOT/BOOTX64.EFI
      COMMAND ${MTOOLS} ${MCOPY} -i ${usb_image} ${STARFIELD_MOK_MANAGER} ::/EFI/BOOT/mmx64.efi
      COMMAND ${MTOOLS} ${MCOPY} -i ${usb_image} ${applications}/BOOTX64.EFI
              ::/EFI/BOOT/grubx64.efi
      COMMAND ${MTOOLS} ${MCOPY} -i ${usb_image} ${applications}/BOOTAA64.EFI
              ::/EFI/BOOT/BOOTAA64.EFI
      DEPENDS ${usb_bios_image} ${STARFIELD_SHIM} ${STARFIELD_MOK_MANAGER}
              ${UEFI_APPLICATIONS}
      COMMENT "BARE: starfield-usb.img, the 2.88 MB BIOS image with shim and the applications"
      VERBATIM)
    add_custom_target(starfield-usb_image ALL DEPENDS ${usb_image})
    install(FILES ${usb_image} DESTINATION ${CMAKE_INSTALL_DATADIR}/starfield)
  endif()
  if(STARFIELD_TESTS)
    # The demo with its clock and frame count from QEMU's fw_cfg, writing
    # the window and the DAC after frame N to COM1 (and under UEFI to the
    # volume's FRAME.RAW), to hold against starfield-capture's (beside
    # FRMDUMP's in tests/frame_dumps/).
    add_disk_image(starfield-frames-bios PC_FLAGS ${PORTABLE_SOURCES} ${BARE_PLATFORM_SOURCES}
                   src/platform/time_of_day.cpp src/platform/frame_count.cpp
                   tests/frame_dumps/bare_frame_dump.cpp)
    add_uefi_applications(starfield-frames ${UEFI_FRAMES_APPLICATIONS})
  endif()
endif()
