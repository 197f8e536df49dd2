# The launcher targets, one row each. A row declares everything the build,
# the tool and the tests need to know of a target:
#
#   name      what `ferrolith pack --target` calls it
#   number    its number in the image mark (memberstore/imagemark.h), never
#             reused
#   system    the system it runs on, as CMake names it (CMAKE_SYSTEM_NAME)
#   arch      its architecture
#   toolchain host (the build's own compiler), dos (the host compiler in
#             16-bit mode) or the prefix of a cross compiler
#   platform  its folder under platform/; a folder there named after the
#             system in lower case (platform/posix/linux/) adds the
#             system's own sources
#   runtime   its run-time's folder under runtime/, or - for the C library
#   folder    its output folder under build/ (. for build/ itself)
#   base      where it reads its data file: a name of memberstore/datafile.h
#   case      folds: the folder of the launcher file ignores case (DOS and
#             Windows always do); folder: its file system decides
#   kind      its executable: elf:<e_machine>, pe:<Machine>, mz, or other
#             (one the tool does not look into)
#
# The row posix is the portable image, on the C library, for the system the
# build runs on. The host's lean Linux image stands in its place where it
# can be built (FERROLITH_LEAN_LAUNCHER, cmake/posix.cmake): either makes
# build/tolvreen, which ferrolith carries as posix.

# The executable kind of the host's own programs, for the row posix.
set(host_kind other)
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
  set(host_kind elf:0)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(host_kind elf:62)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(host_kind elf:183)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^riscv64$")
    set(host_kind elf:243)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
    set(host_kind elf:3)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
    set(host_kind elf:40)
  endif()
endif()

set(LAUNCHER_TARGET_COLUMNS number system arch toolchain platform runtime folder base case kind)
set(LAUNCHER_TARGETS)
macro(launcher_target name)
  list(APPEND LAUNCHER_TARGETS ${name})
  set(values ${ARGN})
  foreach(column ${LAUNCHER_TARGET_COLUMNS})
    list(POP_FRONT values TARGET_${name}_${column})
  endforeach()
endmacro()

#               name           number system               arch                      toolchain          platform runtime folder        base                 case   kind
launcher_target(posix          1      ${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_PROCESSOR} host               posix    -       .             PortableDataFileBase folder ${host_kind})
launcher_target(dos            2      DOS                  i386                      dos                dos      dos     dos           DefaultDataFileBase  folds  mz)
launcher_target(windows        3      Windows              x86-64                    x86_64-w64-mingw32 windows  windows windows       DefaultDataFileBase  folds  pe:0x8664)
launcher_target(linux-x86-64   4      Linux                x86-64                    host               posix    linux   .             DefaultDataFileBase  folder elf:62)
launcher_target(linux-arm64    5      Linux                arm64                     aarch64-linux-gnu  posix    linux   linux-arm64   DefaultDataFileBase  folder elf:183)
launcher_target(linux-riscv64  6      Linux                riscv64                   riscv64-linux-gnu  posix    linux   linux-riscv64 DefaultDataFileBase  folder elf:243)

# Writes the source that gives the image of target `name` its base and mark
# (launcher/imagemark.cpp with the row's values) and sets the variable
# `var` to its path, which the image and the tests of that image link.
function(launcher_image_source name var)
  set(file ${CMAKE_BINARY_DIR}/targets/${name}/imagemark.cpp)
  file(CONFIGURE OUTPUT ${file} CONTENT
    "// Written by the build from the row of ${name} in cmake/targets.cmake.\n#define IMAGE_DATA_FILE_BASE ${TARGET_${name}_base}\n#define IMAGE_TARGET_NUMBER ${TARGET_${name}_number}\n#include \"launcher/imagemark.cpp\"\n")
  set(${var} ${file} PARENT_SCOPE)
endfunction()

# Registers `file`, the image of the row `row` made by the CMake target
# `target`, for ferrolith to carry as `name` (what `pack --target` calls
# it), with the row's base and declared properties (tools/launcherfile.h's
# LauncherImage). tools/ embeds them all, the host's own first.
function(carry_launcher_image name target file row)
  string(REPLACE ":" ";" kind "${TARGET_${row}_kind}")
  list(GET kind 0 executable)
  set(machine 0)
  if(kind MATCHES ";")
    list(GET kind 1 machine)
  endif()
  string(REPLACE "elf" "Elf" executable ${executable})
  string(REPLACE "pe" "Pe" executable ${executable})
  string(REPLACE "mz" "Mz" executable ${executable})
  string(REPLACE "other" "Other" executable ${executable})
  set(folds false)
  if(TARGET_${row}_case STREQUAL "folds")
    set(folds true)
  endif()
  set_property(GLOBAL APPEND PROPERTY CARRIED_LAUNCHER_IMAGES
    "${name}|${file}|${TARGET_${row}_base}|\"${row}\"|${TARGET_${row}_number}|\"${TARGET_${row}_system}\"|ExecutableKind::${executable}|${machine}|${folds}")
  set_property(GLOBAL APPEND PROPERTY CARRIED_LAUNCHER_TARGETS ${target})
endfunction()
