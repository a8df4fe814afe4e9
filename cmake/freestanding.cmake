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

# link_freestanding(OUTPUT file LABEL label COMPILER compiler FLAGS flags_var
#                   LINK linker and its flags... [TARGET name] [DEPENDS files...]
#                   SOURCES sources...):
# the sources compiled by COMPILER with the flags in FLAGS_VAR (see
# compile_freestanding) into objects of their own, then linked into OUTPUT (a
# path in the build tree) by the command LINK followed by -o OUTPUT and the
# objects in the order of SOURCES, the order the linker lays them out in.
# The link also reruns when a file in DEPENDS (a linker script) changes.
# TARGET, when given, names a target that builds OUTPUT with the default
# build. VARIANT_OUTPUT, when given, is linked as OUTPUT is, with the
# linker's arguments VARIANT_LINK after LINK's, from the same objects
# followed by those of VARIANT_SOURCES: the program with a part more, for no
# second compile of the rest. One rule for every target without the host's
# C library: the DOS programs, the disk images and the page.
function(link_freestanding)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "OUTPUT;LABEL;COMPILER;FLAGS;TARGET;VARIANT_OUTPUT"
                        "LINK;DEPENDS;SOURCES;VARIANT_LINK;VARIANT_SOURCES")
  get_filename_component(name ${arg_OUTPUT} NAME_WE)
  get_filename_component(directory ${arg_OUTPUT} DIRECTORY)
  string(TOLOWER ${arg_LABEL} folder)
  compile_freestanding(objects ${arg_LABEL} ${CMAKE_CURRENT_BINARY_DIR}/${folder}/${name}
                       ${arg_COMPILER} ${arg_FLAGS} ${arg_SOURCES})
  add_custom_command(OUTPUT ${arg_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
    COMMAND ${arg_LINK} -o ${arg_OUTPUT} ${objects}
    DEPENDS ${objects} ${arg_DEPENDS}
    COMMENT "${arg_LABEL}: linking ${arg_OUTPUT}"
    VERBATIM)
  if(arg_TARGET)
    add_custom_target(${arg_TARGET} ALL DEPENDS ${arg_OUTPUT})
  endif()
  if(arg_VARIANT_OUTPUT)
    compile_freestanding(variant_objects ${arg_LABEL} ${CMAKE_CURRENT_BINARY_DIR}/${folder}/${name}
                         ${arg_COMPILER} ${arg_FLAGS} ${arg_VARIANT_SOURCES})
    get_filename_component(variant_directory ${arg_VARIANT_OUTPUT} DIRECTORY)
    add_custom_command(OUTPUT ${arg_VARIANT_OUTPUT}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${variant_directory}
      COMMAND ${arg_LINK} ${arg_VARIANT_LINK} -o ${arg_VARIANT_OUTPUT} ${objects} ${variant_objects}
      DEPENDS ${objects} ${variant_objects} ${arg_DEPENDS}
      COMMENT "${arg_LABEL}: linking ${arg_VARIANT_OUTPUT}"
      VERBATIM)
  endif()
endfunction()

# link_flat(OUTPUT TARGET LABEL LINKER_SCRIPT FLAGS_VAR SOURCES...): a 16-bit
# PC program compiled by the host's compiler, linked by LINKER_SCRIPT into
# the one flat file OUTPUT (from the build folder), which TARGET builds.
function(link_flat output target label linker_script flags_var)
  link_freestanding(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${output} TARGET ${target}
    LABEL ${label} COMPILER ${CMAKE_CXX_COMPILER} FLAGS ${flags_var}
    LINK ${LD_BFD} -m elf_i386 -nostdlib --gc-sections -T ${linker_script}
    DEPENDS ${linker_script}
    SOURCES ${ARGN})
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
