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
#   image     its file's name in its folder
#   show      the name of its show's file, build/<folder>/show/<show>
#   new       yes where ferrolith carries its show's programs (under the
#             name the image is carried as first): `ferrolith new` writes
#             them, and pack and release take those a maker's issue lacks
#
# add_launcher_target(<row>) builds a row: its image (the launcher, the
# member store, the row's platform and its base and mark), carried by
# ferrolith; issue/ builds its show and the programs of it that the tool
# carries, and tests/ registers the runner of its system for it.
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

set(LAUNCHER_TARGET_COLUMNS number system arch toolchain platform runtime folder base case kind image show new)
set(LAUNCHER_TARGETS)
macro(launcher_target name)
  list(APPEND LAUNCHER_TARGETS ${name})
  set(values ${ARGN})
  foreach(column ${LAUNCHER_TARGET_COLUMNS})
    list(POP_FRONT values TARGET_${name}_${column})
  endforeach()
endmacro()

#               name          number system               arch                      toolchain          platform runtime folder        base                 case   kind      image        show         new
launcher_target(posix         1      ${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_PROCESSOR} host               posix    -       .             PortableDataFileBase folder ${host_kind} tolvreen  tolvreen.exe yes)
launcher_target(dos           2      DOS                  i386                      dos                dos      dos     dos           DefaultDataFileBase  folds  mz        tolvreen.exe TOLVREEN.EXE yes)
launcher_target(windows       3      Windows              x86-64                    x86_64-w64-mingw32 windows  windows windows       DefaultDataFileBase  folds  pe:0x8664 tolvreen.exe tolvreen.exe yes)
launcher_target(linux-x86-64  4      Linux                x86-64                    host               posix    linux   .             DefaultDataFileBase  folder elf:62    tolvreen     tolvreen.exe yes)
launcher_target(linux-arm64   5      Linux                arm64                     aarch64-linux-gnu  posix    linux   linux-arm64   DefaultDataFileBase  folder elf:183   tolvreen     tolvreen.exe yes)
launcher_target(linux-riscv64 6      Linux                riscv64                   riscv64-linux-gnu  posix    linux   linux-riscv64 DefaultDataFileBase  folder elf:243   tolvreen     tolvreen.exe yes)

# The Debian package of each cross toolchain.
set(TOOLCHAIN_PACKAGE_x86_64-w64-mingw32 g++-mingw-w64-x86-64)
set(TOOLCHAIN_PACKAGE_aarch64-linux-gnu g++-aarch64-linux-gnu)
set(TOOLCHAIN_PACKAGE_riscv64-linux-gnu g++-riscv64-linux-gnu)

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

# What every image of a platform links besides the platform folder's own
# sources and platform/common.cpp.
set(PLATFORM_SHARED_posix ${CMAKE_SOURCE_DIR}/codepage/codepage.cpp)
set(PLATFORM_SHARED_windows ${CMAKE_SOURCE_DIR}/codepage/codepage.cpp)

# Sets `var` to the platform sources of row `row`: platform/common.cpp, the
# platform's shared sources, the sources of platform/<platform>/, and those
# of its folder named after the row's system in lower case
# (platform/posix/linux/) or, where it has none, of its generic/ folder if
# it has one. With GENERIC, those of generic/ whatever the system (for the
# tests of the generic path).
#
#   platform_sources(<row> <var> [GENERIC])
function(platform_sources row var)
  set(platform ${CMAKE_SOURCE_DIR}/platform/${TARGET_${row}_platform})
  file(GLOB own CONFIGURE_DEPENDS ${platform}/*.cpp)
  string(TOLOWER "${TARGET_${row}_system}" system)
  if(NOT IS_DIRECTORY ${platform}/${system} OR "${ARGN}" STREQUAL "GENERIC")
    set(system generic)
  endif()
  file(GLOB systems CONFIGURE_DEPENDS ${platform}/${system}/*.cpp)
  set(${var} ${PLATFORM_COMMON_SOURCES} ${PLATFORM_SHARED_${TARGET_${row}_platform}} ${own} ${systems} PARENT_SCOPE)
endfunction()

# Sets `var` to whether the build makes the image of row `row`, which is not
# the host's own (cmake/posix.cmake builds that): linux-x86-64 with the lean
# host image, dos with FERROLITH_DOS, and a row of a cross toolchain with its
# option FERROLITH_<NAME> (FERROLITH_WINDOWS, FERROLITH_LINUX_ARM64), on by
# default where the toolchain is there, and with the tests, which need it
# (tests/packages.txt).
function(launcher_target_wanted row var)
  set(toolchain ${TARGET_${row}_toolchain})
  if(row STREQUAL "posix")
    set(${var} OFF PARENT_SCOPE)
  elseif(row STREQUAL "linux-x86-64")
    set(${var} ${FERROLITH_LEAN_LAUNCHER} PARENT_SCOPE)
  elseif(toolchain STREQUAL "dos")
    set(${var} ${FERROLITH_DOS} PARENT_SCOPE)
  else()
    string(MAKE_C_IDENTIFIER ${row} id)
    string(TOUPPER FERROLITH_${id} option)
    find_cross_toolchain(${toolchain} found)
    set(default ${found})
    if(FERROLITH_TESTS)
      set(default ON)
    endif()
    set(package ${TOOLCHAIN_PACKAGE_${toolchain}})
    option(${option} "Build the ${row} launcher and its show (needs ${package})" ${default})
    if(${option} AND NOT found)
      message(FATAL_ERROR "${toolchain}-g++ not found: the ${row} launcher needs the Debian package ${package}. "
        "bash tests/run installs what tests/packages.txt lists (as root), or leave it out with -D${option}=OFF.")
    endif()
    set(${var} ${${option}} PARENT_SCOPE)
  endif()
endfunction()

# Builds <file>, a program for the system of row <row> on the row's run-time
# (the test programs the launcher's tests start): with add_dos_program for
# DOS, with add_cross_program and the run-time's RUNTIME_BUILD_<runtime>_<arch>
# for a cross toolchain; OPTIONS go to its own sources, LINK_OPTIONS to its
# link (cross toolchains only).
#
#   add_target_program(<target> ROW <row> OUTPUT <file> SOURCES <source>...
#                      [DEFINITIONS <definition>...] [OPTIONS <option>...]
#                      [LINK_OPTIONS <option>...])
function(add_target_program target)
  cmake_parse_arguments(PARSE_ARGV 1 PROGRAM "" "ROW;OUTPUT" "SOURCES;DEFINITIONS;OPTIONS;LINK_OPTIONS")
  set(row ${PROGRAM_ROW})
  if(TARGET_${row}_toolchain STREQUAL "dos")
    add_dos_program(${target} OUTPUT ${PROGRAM_OUTPUT} SOURCES ${PROGRAM_SOURCES} DEFINITIONS ${PROGRAM_DEFINITIONS})
  else()
    add_cross_program(${target} TOOLCHAIN ${TARGET_${row}_toolchain} FOLDER ${TARGET_${row}_folder}
      OUTPUT ${PROGRAM_OUTPUT} SOURCES ${PROGRAM_SOURCES} DEFINITIONS ${PROGRAM_DEFINITIONS}
      PROGRAM_OPTIONS ${PROGRAM_OPTIONS} ${RUNTIME_BUILD_${TARGET_${row}_runtime}_${TARGET_${row}_arch}}
      LINK_OPTIONS ${PROGRAM_LINK_OPTIONS})
  endif()
endfunction()

# The folder under build/ of row `row`'s outputs, into `var`.
function(launcher_target_folder row var)
  if(TARGET_${row}_folder STREQUAL ".")
    set(${var} ${CMAKE_BINARY_DIR} PARENT_SCOPE)
  else()
    set(${var} ${CMAKE_BINARY_DIR}/${TARGET_${row}_folder} PARENT_SCOPE)
  endif()
endfunction()

# Builds the launcher image of row `row`, build/<folder>/<image>, once, and
# registers it for ferrolith to carry under each of the CARRIED names (by
# default the row's own). The host's image is the CMake target tolvreen
# (add_host_launcher, cmake/posix.cmake), any other <row>_tolvreen
# (dos_tolvreen, linux_arm64_tolvreen). The image keeps its mark, which
# nothing in it refers to. The global property LAUNCHER_ROWS lists the rows
# built, in order; LAUNCHER_IMAGE_TARGET_<row> and LAUNCHER_CARRIED_AS_<row>
# (the first name it is carried as) say what issue/ and tests/ need.
#
#   add_launcher_target(<row> [CARRIED <name>...])
function(add_launcher_target row)
  cmake_parse_arguments(PARSE_ARGV 1 ROW "" "" "CARRIED")
  if(NOT ROW_CARRIED)
    set(ROW_CARRIED ${row})
  endif()
  launcher_target_folder(${row} folder)
  set(file ${folder}/${TARGET_${row}_image})
  get_property(target GLOBAL PROPERTY LAUNCHER_IMAGE_TARGET_${row})
  if(NOT target)
    string(MAKE_C_IDENTIFIER ${row}_tolvreen target)
    launcher_image_source(${row} mark)
    platform_sources(${row} platform)
    # The member store reads the launcher file once, or afresh for each
    # member where the platform says so (MEMBERSTORE_SOURCES_<platform>).
    set(memberstore ${MEMBERSTORE_SOURCES})
    if(DEFINED MEMBERSTORE_SOURCES_${TARGET_${row}_platform})
      set(memberstore ${MEMBERSTORE_SOURCES_${TARGET_${row}_platform}})
    endif()
    set(sources ${LAUNCHER_SOURCES} ${mark} ${memberstore} ${platform})
    set(keep_mark -Wl,--undefined=ImageMark)
    if(TARGET_${row}_toolchain STREQUAL "host")
      set(target tolvreen)
      add_host_launcher(${target} ${file} ${sources})
      target_link_options(${target} PRIVATE ${keep_mark})
    elseif(TARGET_${row}_toolchain STREQUAL "dos")
      add_dos_program(${target} OUTPUT ${file} SOURCES ${sources})
      target_link_options(${target} PRIVATE ${keep_mark})
    else()
      add_target_program(${target} ROW ${row} OUTPUT ${file} SOURCES ${sources} LINK_OPTIONS ${keep_mark})
    endif()
    set_property(GLOBAL PROPERTY LAUNCHER_IMAGE_TARGET_${row} ${target})
    list(GET ROW_CARRIED 0 first)
    set_property(GLOBAL PROPERTY LAUNCHER_CARRIED_AS_${row} ${first})
    set_property(GLOBAL APPEND PROPERTY LAUNCHER_ROWS ${row})
  endif()
  foreach(name ${ROW_CARRIED})
    carry_launcher_image(${name} ${target} ${file} ${row})
  endforeach()
endfunction()
