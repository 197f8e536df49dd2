# The POSIX launcher image, built with the host compiler: build/tolvreen.
#
# On Linux x86-64 with GCC it is the lean image: a static
# position-independent executable with its own start-up code and system
# calls (runtime/linux/), small enough for the data file to sit at the
# default base as on DOS. Elsewhere, or with FERROLITH_LEAN_LAUNCHER off, it
# is the portable image on the C library: a dynamically linked, hardened
# program too long for that base, which reads its data file at the portable
# base (memberstore/datafile.h).
#
# For the build and the tests this file sets
#   HOST_ROW                the host image's row of cmake/targets.cmake:
#                           linux-x86-64 (lean) or posix (portable)
#   POSIX_PLATFORM_SOURCES  the POSIX platform, as the image links it
#   POSIX_BASE_SOURCE       the definition of the image's base and mark
#   LAUNCHER_COMPILE_OPTIONS, LAUNCHER_LINK_OPTIONS  the image's code
#                           generation and link
# and, for the lean image, the run-time as the object libraries lean_runtime
# and lean_library and its layout LEAN_LINKER_SCRIPT; add_host_launcher()
# builds the image.

set(lean_possible OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$"
   AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
  set(lean_possible ON)
endif()
option(FERROLITH_LEAN_LAUNCHER "Build the lean Linux x86-64 launcher image (without the C library)" ${lean_possible})
if(FERROLITH_LEAN_LAUNCHER AND NOT lean_possible)
  message(FATAL_ERROR "The lean launcher image needs Linux x86-64 and GCC 12 or later; "
                      "configure with -DFERROLITH_LEAN_LAUNCHER=OFF for the portable one")
endif()

# The host's row of the target table (cmake/targets.cmake).
if(FERROLITH_LEAN_LAUNCHER)
  set(HOST_ROW linux-x86-64)
else()
  set(HOST_ROW posix)
endif()

# The POSIX platform, as the image links it (platform/posix/, and
# platform/posix/linux/ on Linux or platform/posix/generic/ elsewhere).
platform_sources(${HOST_ROW} POSIX_PLATFORM_SOURCES)

# The lean images' code generation and run-time, for every architecture.
include(${CMAKE_SOURCE_DIR}/cmake/linux.cmake)

# The launcher's code generation (cmake/linux.cmake says why each flag),
# with the options for C++ alone made so.
set(LAUNCHER_COMPILE_OPTIONS ${LAUNCHER_BASE_OPTIONS})
foreach(option ${LAUNCHER_CXX_OPTIONS})
  list(APPEND LAUNCHER_COMPILE_OPTIONS $<$<COMPILE_LANGUAGE:CXX>:${option}>)
endforeach()
if(FERROLITH_LEAN_LAUNCHER)
  # The lean image on x86-64, built with the host compiler.
  set(LAUNCHER_COMPILE_OPTIONS ${LEAN_OPTIONS} ${LEAN_OPTIONS_x86-64})
  foreach(option ${LEAN_CXX_OPTIONS})
    list(APPEND LAUNCHER_COMPILE_OPTIONS $<$<COMPILE_LANGUAGE:CXX>:${option}>)
  endforeach()
  set(LEAN_LINKER_SCRIPT ${LEAN_LINKER_SCRIPT_x86-64})
  set(LAUNCHER_LINK_OPTIONS ${LEAN_LINK_OPTIONS} -Wl,-T,${LEAN_LINKER_SCRIPT})
  add_library(lean_runtime OBJECT ${LEAN_RUNTIME_SOURCES_x86-64})
  target_include_directories(lean_runtime PRIVATE ${CMAKE_SOURCE_DIR} ${LEAN_RUNTIME_DIR}/x86-64)
  target_compile_options(lean_runtime PRIVATE ${LAUNCHER_COMPILE_OPTIONS} ${LEAN_RUNTIME_OPTIONS})
  add_library(lean_library OBJECT ${LEAN_LIBRARY_SOURCES_x86-64})
  target_include_directories(lean_library PRIVATE ${CMAKE_SOURCE_DIR} ${LEAN_RUNTIME_DIR}/x86-64)
  target_compile_options(lean_library PRIVATE ${LAUNCHER_COMPILE_OPTIONS} ${LEAN_LIBRARY_OPTIONS})
else()
  # The portable image: small code, optimised across its sources at link
  # time as the lean one is. Both links say -g0 again after the build
  # type's flags: asked for debug information, the link-time optimiser
  # makes other, longer code.
  list(APPEND LAUNCHER_COMPILE_OPTIONS -Oz -flto -D_FORTIFY_SOURCE=2 -fno-plt)
  set(LAUNCHER_LINK_OPTIONS
    -Oz -g0 -flto -pie -Wl,-z,relro,-z,now -Wl,--gc-sections -Wl,-z,noseparate-code -Wl,--as-needed
    -Wl,--hash-style=gnu -Wl,--build-id=none -Wl,-z,pack-relative-relocs -fno-plt -s)
endif()

# The definition of the image's base and mark, which the tests of the image
# link too.
launcher_image_source(${HOST_ROW} POSIX_BASE_SOURCE)

# Drops the section headers and what no segment maps from the stripped
# image, after each link.
add_executable(elftrim ${CMAKE_SOURCE_DIR}/cmake/elftrim.cpp)

# The host's launcher image, the CMake target `target`, from `sources`: <file>
# with the code generation above, trimmed (add_launcher_target calls it for
# the host's row).
function(add_host_launcher target file)
  add_executable(${target} ${ARGN})
  if(FERROLITH_LEAN_LAUNCHER)
    target_link_libraries(${target} PRIVATE lean_runtime lean_library)
    set_target_properties(${target} PROPERTIES LINK_DEPENDS "${LEAN_LINKER_SCRIPT};${LEAN_RUNTIME_DIR}/image.ld")
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${LAUNCHER_COMPILE_OPTIONS})
  target_link_options(${target} PRIVATE ${LAUNCHER_LINK_OPTIONS})
  get_filename_component(directory ${file} DIRECTORY)
  get_filename_component(name ${file} NAME)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${directory} OUTPUT_NAME ${name})
  add_custom_command(TARGET ${target} POST_BUILD COMMAND elftrim $<TARGET_FILE:${target}> VERBATIM)
endfunction()
