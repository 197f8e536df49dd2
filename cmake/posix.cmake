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
# and, for the lean image, the run-time as the object library lean_runtime
# and its layout LEAN_LINKER_SCRIPT.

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
  ${CMAKE_SOURCE_DIR}/platform/codepage.cpp
  ${CMAKE_SOURCE_DIR}/platform/posix/console.cpp
  ${CMAKE_SOURCE_DIR}/platform/posix/errors.cpp
  ${CMAKE_SOURCE_DIR}/platform/posix/files.cpp
  ${CMAKE_SOURCE_DIR}/platform/posix/process.cpp
  ${CMAKE_SOURCE_DIR}/platform/posix/program.cpp
  ${CMAKE_SOURCE_DIR}/platform/posix/linux/folder.cpp
  ${CMAKE_SOURCE_DIR}/platform/posix/linux/image.cpp)

# Code generation for the launcher: small, no exceptions or unwinding, and
# every Check call kept at a place of its own (no tail calls into it, no
# merged call sites), so failure places stay distinct. Hardening stays on.
set(LAUNCHER_COMPILE_OPTIONS
  -fno-exceptions -fno-asynchronous-unwind-tables -fno-unwind-tables
  -ffunction-sections -fdata-sections -fno-crossjumping -fno-optimize-sibling-calls
  -fno-ipa-icf -fstack-protector-strong -fPIE -g0
  $<$<COMPILE_LANGUAGE:CXX>:-fno-rtti -fno-threadsafe-statics>)
if(FERROLITH_LEAN_LAUNCHER)
  set(POSIX_BASE DefaultDataFileBase)
  set(POSIX_BASE_SOURCE ${LAUNCHER_BASE_SOURCE})
  # The lean image: smallest code; the canary is a variable of the image
  # (set from the kernel's random bytes at start-up) instead of a slot of
  # thread-local storage, which an image without a C library does not set
  # up; arrays aligned only as the ABI asks; optimised across its sources
  # at link time, which inlines what one place calls. Loops are never turned
  # into calls of strlen or memset, which the image does not have. The
  # platform's calls into the C library keep their checked forms; the
  # run-time that implements them is built without, and without link-time
  # optimisation, since its assembly calls main and the compiler calls its
  # memcpy, memset and canary, which the optimiser cannot see. Only the
  # general registers: no instruction then needs its operand aligned, so
  # that image.ld can pack the constants without the padding the ABI puts
  # before arrays, and the link-time optimiser gives each constant a section
  # of its own for that.
  list(APPEND LAUNCHER_COMPILE_OPTIONS -Oz -flto -fno-tree-loop-distribute-patterns
    -mstack-protector-guard=global -malign-data=abi -mgeneral-regs-only $<$<COMPILE_LANGUAGE:CXX>:-D_FORTIFY_SOURCE=2>)
  set(LEAN_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/runtime/linux/image.ld)
  set(LAUNCHER_LINK_OPTIONS
    -Oz -g0 -flto -fdata-sections -static-pie -nostdlib -nostartfiles -Wl,-T,${LEAN_LINKER_SCRIPT} -Wl,--gc-sections
    -Wl,-z,pack-relative-relocs -Wl,-z,noexecstack -Wl,--build-id=none -s)
  add_library(lean_runtime OBJECT runtime/linux/start.c runtime/linux/libc.c)
  target_include_directories(lean_runtime PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(lean_runtime PRIVATE ${LAUNCHER_COMPILE_OPTIONS}
    -U_FORTIFY_SOURCE -fno-lto)
else()
  set(POSIX_BASE PortableDataFileBase)
  set(POSIX_BASE_SOURCE ${CMAKE_SOURCE_DIR}/launcher/portablebase.cpp)
  # The portable image: small code, optimised across its sources at link
  # time as the lean one is. Both links say -g0 again after the build
  # type's flags: asked for debug information, the link-time optimiser
  # makes other, longer code.
  list(APPEND LAUNCHER_COMPILE_OPTIONS -Os -flto -D_FORTIFY_SOURCE=2 -fno-plt)
  set(LAUNCHER_LINK_OPTIONS
    -Os -g0 -flto -pie -Wl,-z,relro,-z,now -Wl,--gc-sections -Wl,-z,noseparate-code -Wl,--as-needed
    -Wl,--hash-style=gnu -Wl,--build-id=none -Wl,-z,pack-relative-relocs -fno-plt -s)
endif()

# Drops the section headers and what no segment maps from the stripped
# image, after each link.
add_executable(elftrim ${CMAKE_SOURCE_DIR}/cmake/elftrim.cpp)

add_executable(tolvreen ${LAUNCHER_SOURCES} ${POSIX_BASE_SOURCE} ${MEMBERSTORE_SOURCES} ${POSIX_PLATFORM_SOURCES})
if(FERROLITH_LEAN_LAUNCHER)
  target_link_libraries(tolvreen PRIVATE lean_runtime)
endif()
target_include_directories(tolvreen PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(tolvreen PRIVATE ${LAUNCHER_COMPILE_OPTIONS})
target_link_options(tolvreen PRIVATE ${LAUNCHER_LINK_OPTIONS})
set_target_properties(tolvreen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  LINK_DEPENDS "${LEAN_LINKER_SCRIPT}")
add_custom_command(TARGET tolvreen POST_BUILD COMMAND elftrim $<TARGET_FILE:tolvreen> VERBATIM)
carry_launcher_image(posix tolvreen $<TARGET_FILE:tolvreen> ${POSIX_BASE})
