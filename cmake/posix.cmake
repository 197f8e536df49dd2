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
# For the tests this file sets
#   POSIX_PLATFORM_SOURCES  the POSIX platform, as the image links it
#   POSIX_BASE_SOURCE       the definition of the image's base it links
#   LAUNCHER_COMPILE_OPTIONS, LAUNCHER_LINK_OPTIONS  the image's code
#                           generation and link
# and, for the lean image, the run-time as the object libraries lean_runtime
# and lean_library and its layout LEAN_LINKER_SCRIPT.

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

# The POSIX platform: what POSIX offers in platform/posix/, what only Linux
# has in platform/posix/linux/.
set(POSIX_PLATFORM_SOURCES
  ${PLATFORM_COMMON_SOURCES}
  ${CMAKE_SOURCE_DIR}/codepage/codepage.cpp
  ${CMAKE_SOURCE_DIR}/platform/posix/console.cpp
  ${CMAKE_SOURCE_DIR}/platform/posix/errors.cpp
  ${CMAKE_SOURCE_DIR}/platform/posix/files.cpp
  ${CMAKE_SOURCE_DIR}/platform/posix/process.cpp
  ${CMAKE_SOURCE_DIR}/platform/posix/program.cpp
  ${CMAKE_SOURCE_DIR}/platform/posix/linux/folder.cpp
  ${CMAKE_SOURCE_DIR}/platform/posix/linux/image.cpp)
# The stop-request witness: the lean images' clone, the portable image's
# fork; POSIX_PLATFORM_SOURCES holds the host's image's.
set(LEAN_WITNESS_SOURCE ${CMAKE_SOURCE_DIR}/platform/posix/linux/witness.cpp)
set(PORTABLE_WITNESS_SOURCE ${CMAKE_SOURCE_DIR}/platform/posix/witness.cpp)

# The lean images' code generation and run-time, for every architecture.
include(${CMAKE_SOURCE_DIR}/cmake/linux.cmake)

# The launcher's code generation (cmake/linux.cmake says why each flag),
# with the options for C++ alone made so.
set(LAUNCHER_COMPILE_OPTIONS ${LAUNCHER_BASE_OPTIONS})
foreach(option ${LAUNCHER_CXX_OPTIONS})
  list(APPEND LAUNCHER_COMPILE_OPTIONS $<$<COMPILE_LANGUAGE:CXX>:${option}>)
endforeach()
if(FERROLITH_LEAN_LAUNCHER)
  set(POSIX_ROW linux-x86-64)
  list(APPEND POSIX_PLATFORM_SOURCES ${LEAN_WITNESS_SOURCE})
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
  set(POSIX_ROW posix)
  list(APPEND POSIX_PLATFORM_SOURCES ${PORTABLE_WITNESS_SOURCE})
  # The portable image: small code, optimised across its sources at link
  # time as the lean one is. Both links say -g0 again after the build
  # type's flags: asked for debug information, the link-time optimiser
  # makes other, longer code.
  list(APPEND LAUNCHER_COMPILE_OPTIONS -Oz -flto -D_FORTIFY_SOURCE=2 -fno-plt)
  set(LAUNCHER_LINK_OPTIONS
    -Oz -g0 -flto -pie -Wl,-z,relro,-z,now -Wl,--gc-sections -Wl,-z,noseparate-code -Wl,--as-needed
    -Wl,--hash-style=gnu -Wl,--build-id=none -Wl,-z,pack-relative-relocs -fno-plt -s)
endif()

launcher_image_source(${POSIX_ROW} POSIX_BASE_SOURCE)

# Drops the section headers and what no segment maps from the stripped
# image, after each link.
add_executable(elftrim ${CMAKE_SOURCE_DIR}/cmake/elftrim.cpp)

add_executable(tolvreen ${LAUNCHER_SOURCES} ${POSIX_BASE_SOURCE} ${MEMBERSTORE_SOURCES} ${POSIX_PLATFORM_SOURCES})
if(FERROLITH_LEAN_LAUNCHER)
  target_link_libraries(tolvreen PRIVATE lean_runtime lean_library)
endif()
target_include_directories(tolvreen PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(tolvreen PRIVATE ${LAUNCHER_COMPILE_OPTIONS})
target_link_options(tolvreen PRIVATE ${LAUNCHER_LINK_OPTIONS} -Wl,--undefined=ImageMark)
set_target_properties(tolvreen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
if(FERROLITH_LEAN_LAUNCHER)
  set_target_properties(tolvreen PROPERTIES LINK_DEPENDS "${LEAN_LINKER_SCRIPT};${LEAN_RUNTIME_DIR}/image.ld")
endif()
add_custom_command(TARGET tolvreen POST_BUILD COMMAND elftrim $<TARGET_FILE:tolvreen> VERBATIM)
carry_launcher_image(posix tolvreen $<TARGET_FILE:tolvreen> ${POSIX_ROW})
