# The demo's own logic and the platform's portable half (random numbers, the
# console's line writer and break exit), written once and compiled for every
# target. They must stay freestanding: no library beyond <stdint.h>- and
# <stddef.h>-level headers, no exceptions, no RTTI, no heap.
set(PORTABLE_SOURCES
  src/demo/program.cpp
  src/demo/star_field.cpp
  src/demo/star_motion.cpp
  src/demo/palette.cpp
  src/demo/logo.cpp
  src/platform/random.cpp
  src/platform/console.cpp)
# The emulated PC, which the host and the page both run the demo on (each
# adding its own services): the machine's state, its text screen and the
# demo's services over it. Freestanding as well; a real PC has all of it in
# its hardware and BIOS.
set(EMULATED_PC_SOURCES
  src/emulated_pc/emulated_pc.cpp
  src/emulated_pc/text_buffer.cpp
  src/emulated_pc/pc_services.cpp)
# What the host compiles them with, to hold them to the same.
set(DEMO_FREESTANDING_FLAGS -ffreestanding -fno-exceptions -fno-rtti)

# freestanding_flags(VAR FLAGS...): sets VAR to FLAGS for compile_freestanding
# and notes the CMake file that set them (VAR_FILE), on which the objects
# compiled with them depend.
function(freestanding_flags var)
  set(${var} ${ARGN} PARENT_SCOPE)
  # In a function, the file that called it.
  set(${var}_FILE ${CMAKE_CURRENT_LIST_FILE} PARENT_SCOPE)
endfunction()

# compile_freestanding(OUT LABEL OBJECT_DIR COMPILER FLAGS_VAR SOURCES...):
# compiles SOURCES (paths in the source tree) for a target other than the
# host (DOS, the bare PC, wasm32) with COMPILER and the flags in FLAGS_VAR,
# and puts the objects' paths in OUT, in the order of SOURCES, which is the
# order the linker lays them out in. Each object is named by its source's
# path (src/platform/dos/dos_start.S gives
# OBJECT_DIR/src/platform/dos/dos_start.S.o), so that sources of the same
# name in different folders never share an object.
# The compiler writes each object's header dependencies to a depfile, which
# every generator (Makefiles and Ninja alike) follows.
function(compile_freestanding out label object_dir compiler flags_var)
  # Flags set without freestanding_flags are taken to be set in the file
  # that calls this.
  set(flags_file ${CMAKE_CURRENT_LIST_FILE})
  if(DEFINED ${flags_var}_FILE)
    set(flags_file ${${flags_var}_FILE})
  endif()
  set(objects)
  foreach(source IN LISTS ARGN)
    set(object ${object_dir}/${source}.o)
    get_filename_component(directory ${object} DIRECTORY)
    add_custom_command(OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
      COMMAND ${compiler} ${${flags_var}}
              -I${CMAKE_SOURCE_DIR}/src/demo -I${CMAKE_SOURCE_DIR}/src/platform
              -I${CMAKE_SOURCE_DIR}/src
              -MD -MF ${object}.d
              -c ${CMAKE_SOURCE_DIR}/${source} -o ${object}
      # A change to the file that holds the flags rebuilds.
      DEPENDS ${CMAKE_SOURCE_DIR}/${source} ${flags_file}
      DEPFILE ${object}.d
      COMMENT "${label}: compiling ${source}"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  set(${out} ${objects} PARENT_SCOPE)
endfunction()

# link_flat(OUTPUT TARGET LABEL LINKER_SCRIPT FLAGS_VAR SOURCES...): the
# sources compiled with the flags in FLAGS_VAR into objects beside OUTPUT,
# linked by LINKER_SCRIPT into the one flat file OUTPUT (in the build tree),
# which the target TARGET builds.
function(link_flat output target label linker_script flags_var)
  get_filename_component(name ${output} NAME_WE)
  string(TOLOWER ${label} folder)
  compile_freestanding(objects ${label} ${CMAKE_CURRENT_BINARY_DIR}/${folder}/${name}
                       ${CMAKE_CXX_COMPILER} ${flags_var} ${ARGN})
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${output}
    COMMAND ${LD_BFD} -m elf_i386 -nostdlib --gc-sections -T ${linker_script}
            -o ${CMAKE_CURRENT_BINARY_DIR}/${output} ${objects}
    DEPENDS ${objects} ${linker_script}
    COMMENT "${label}: linking ${output}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${output})
endfunction()

# add_dos_program(NAME FLAGS_VAR SOURCES...): NAME.COM in the build tree,
# compiled with the flags in FLAGS_VAR (16-bit code, see cmake/dos.cmake)
# and linked as a flat .COM; the target NAME builds it.
function(add_dos_program name flags_var)
  link_flat(${name}.COM ${name} DOS ${CMAKE_SOURCE_DIR}/src/platform/dos/com.ld ${flags_var}
            ${ARGN})
endfunction()

# add_disk_image(NAME FLAGS_VAR SOURCES...): NAME.img in the build tree, the
# whole 1.44 MB image written by the linker (disk.ld); the target
# NAME_image builds it.
function(add_disk_image name flags_var)
  link_flat(${name}.img ${name}_image BARE ${CMAKE_SOURCE_DIR}/src/platform/bare/disk.ld
            ${flags_var} ${ARGN})
endfunction()
