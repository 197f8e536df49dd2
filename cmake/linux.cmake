# The lean Linux images: launchers (and test programs) without a C library,
# on the run-time of runtime/linux/, for x86-64, arm64 and riscv64.
# Included by cmake/posix.cmake, which builds the host's own x86-64 image
# with the host compiler; the others are built with Debian's cross
# compilers by add_cross_program (cmake/cross.cmake), as the Windows
# programs are.
#
# For each architecture ARCH (x86-64, arm64, riscv64) this file sets
#   LEAN_RUNTIME_SOURCES_<ARCH>  the run-time's start-up, stubs and what the
#                                compiler calls, built apart
#                                (LEAN_RUNTIME_OPTIONS)
#   LEAN_LIBRARY_SOURCES_<ARCH>  its C-library functions, optimised with the
#                                program (LEAN_LIBRARY_OPTIONS)
#   LEAN_OPTIONS_<ARCH>          its code generation
#   LEAN_LINKER_SCRIPT_<ARCH>    its layout, which includes runtime/linux/image.ld
#   RUNTIME_BUILD_linux_<ARCH>   the arguments of add_cross_program that
#                                build a lean program (cmake/cross.cmake)
#   LIBC_BUILD_linux_<ARCH>      and those that build a program on the C
#                                library, such as the show's
# and, for every architecture, LEAN_OPTIONS (C and C++), LEAN_CXX_OPTIONS
# and LEAN_LINK_OPTIONS.

include_guard(GLOBAL)

set(LEAN_RUNTIME_DIR ${CMAKE_SOURCE_DIR}/runtime/linux)
set(LEAN_ARCHITECTURES x86-64 arm64 riscv64)

# Code generation for the launcher: small, no exceptions or unwinding, and
# every Check call kept at a place of its own (CHECK_IN_PLACE_OPTIONS).
# Hardening stays on.
set(LAUNCHER_BASE_OPTIONS
  -fno-exceptions -fno-asynchronous-unwind-tables -fno-unwind-tables
  -ffunction-sections -fdata-sections ${CHECK_IN_PLACE_OPTIONS} -fstack-protector-strong -fPIE -g0)
set(LAUNCHER_CXX_OPTIONS -fno-rtti -fno-threadsafe-statics)

# A lean image: smallest code; the canary is a variable of the image (set
# from the kernel's random bytes at start-up) instead of a slot of
# thread-local storage, which an image without a C library does not set
# up; optimised across its sources at link time, which inlines what one
# place calls. Loops are never turned into calls of strlen or memset, which
# the image does not have. The platform's calls into the C library keep
# their checked forms; the run-time that implements them is built without.
# Its C-library functions (LEAN_LIBRARY_SOURCES) are optimised with the
# program, which then makes most of them a few instructions at their one
# caller; the rest of it is built without link-time optimisation
# (LEAN_RUNTIME_OPTIONS), since its assembly calls main and the compiler
# calls its memcpy, memset and canary, which the optimiser cannot see.
set(LEAN_OPTIONS ${LAUNCHER_BASE_OPTIONS} -Oz -flto -fno-tree-loop-distribute-patterns
  -mstack-protector-guard=global -fvisibility=hidden -include ${LEAN_RUNTIME_DIR}/hidden.h)
set(LEAN_CXX_OPTIONS ${LAUNCHER_CXX_OPTIONS} -D_FORTIFY_SOURCE=2)
set(LEAN_LIBRARY_OPTIONS -U_FORTIFY_SOURCE)
set(LEAN_RUNTIME_OPTIONS ${LEAN_LIBRARY_OPTIONS} -fno-lto)
# Only the general registers where the compiler can be told so (x86-64,
# arm64): no instruction then needs its operand aligned, so that image.ld
# can pack the constants without the padding the ABI puts before arrays,
# and the link-time optimiser gives each constant a section of its own for
# that; on x86-64 arrays are aligned only as the ABI asks. riscv64 has no
# such switch; its integer code touches no other registers.
# On arm64 code reaches all of an image relative to itself within 1 MiB
# (the tiny model: one instruction for an address where the small model
# takes two); no frame pointer, as on the others. riscv64's medany reaches
# it within 2 GiB; its functions save and restore registers through the
# shared routines of libgcc (-msave-restore), which the link adds
# (LEAN_LINK_LIBRARIES), instead of each function's own instructions.
# arm64: each section and pass switched off below makes the image larger;
# the stack protector finds the canary through the thread register, which
# the entry sets (runtime/linux/arm64/arch.c), so that the image needs no
# table entry and no relocation for the canary's address.
set(LEAN_OPTIONS_x86-64 -malign-data=abi -mgeneral-regs-only)
set(LEAN_OPTIONS_arm64 -mgeneral-regs-only -mcmodel=tiny -fomit-frame-pointer
  -mstack-protector-guard=sysreg -mstack-protector-guard-reg=tpidr_el0 -mstack-protector-guard-offset=0 -fno-data-sections
  -fno-move-loop-invariants -fno-guess-branch-probability -fno-shrink-wrap -fno-tree-coalesce-vars
  -fno-tree-fre -fno-tree-pta)
set(LEAN_LINK_OPTIONS_arm64 -fno-data-sections)
set(LEAN_OPTIONS_riscv64 -mcmodel=medany -msave-restore)
set(LEAN_LINK_LIBRARIES_riscv64 -lgcc)

# The start-up and the canary, which every architecture shares, then each
# one's entry, stubs and clone, and the byte-wise memory functions for
# arm64 and riscv64; the C-library functions of every architecture, and
# poll for arm64 and riscv64.
set(LEAN_RUNTIME_SOURCES_x86-64 ${LEAN_RUNTIME_DIR}/start.c ${LEAN_RUNTIME_DIR}/x86-64/arch.c)
set(LEAN_RUNTIME_SOURCES_arm64 ${LEAN_RUNTIME_DIR}/start.c ${LEAN_RUNTIME_DIR}/arm64/arch.c ${LEAN_RUNTIME_DIR}/memory.c)
set(LEAN_RUNTIME_SOURCES_riscv64 ${LEAN_RUNTIME_DIR}/start.c ${LEAN_RUNTIME_DIR}/riscv64/arch.c
  ${LEAN_RUNTIME_DIR}/memory.c)
set(LEAN_LIBRARY_SOURCES_x86-64 ${LEAN_RUNTIME_DIR}/libc.c)
set(LEAN_LIBRARY_SOURCES_arm64 ${LEAN_RUNTIME_DIR}/libc.c ${LEAN_RUNTIME_DIR}/generic.c)
set(LEAN_LIBRARY_SOURCES_riscv64 ${LEAN_RUNTIME_DIR}/libc.c ${LEAN_RUNTIME_DIR}/generic.c)
foreach(arch ${LEAN_ARCHITECTURES})
  set(LEAN_LINKER_SCRIPT_${arch} ${LEAN_RUNTIME_DIR}/${arch}/image.ld)
endforeach()

# The link: static and position-independent, no start files or libraries,
# the architecture's layout (its image.ld includes the shared one from
# runtime/linux/), unused sections dropped, a stack that is not executable,
# stripped; pages of 4 KiB, as image.ld lays the segments out.
set(LEAN_LINK_OPTIONS
  -Oz -g0 -flto -fdata-sections -static-pie -nostdlib -nostartfiles -Wl,-L,${LEAN_RUNTIME_DIR}
  -Wl,--gc-sections -Wl,-z,noexecstack -Wl,-z,max-page-size=4096 -Wl,--build-id=none -s)

# How add_cross_program (cmake/cross.cmake) builds a lean program for
# each architecture ARCH: RUNTIME_BUILD_linux_<ARCH>, its arguments. Its sources get
# LEAN_OPTIONS and the architecture's, the C++ ones LEAN_CXX_OPTIONS; the
# run-time's C-library functions are optimised with the program, the rest of
# the run-time is built apart; the link is LEAN_LINK_OPTIONS with the
# architecture's layout, trimmed (elftrim) as the host's lean image is.
foreach(arch ${LEAN_ARCHITECTURES})
  set(RUNTIME_BUILD_linux_${arch}
    OPTIONS -I${LEAN_RUNTIME_DIR}/${arch} ${LEAN_OPTIONS} ${LEAN_OPTIONS_${arch}} ${WARNINGS}
    CXX_OPTIONS ${LEAN_CXX_OPTIONS}
    LIBRARY_SOURCES ${LEAN_LIBRARY_SOURCES_${arch}} LIBRARY_OPTIONS ${LEAN_LIBRARY_OPTIONS}
    RUNTIME_SOURCES ${LEAN_RUNTIME_SOURCES_${arch}} RUNTIME_OPTIONS ${LEAN_RUNTIME_OPTIONS}
    LINK_OPTIONS ${LEAN_LINK_OPTIONS} ${LEAN_LINK_OPTIONS_${arch}} -Wl,-T,${LEAN_LINKER_SCRIPT_${arch}}
      ${LEAN_LINK_LIBRARIES_${arch}}
    LINK_DEPENDS ${LEAN_LINKER_SCRIPT_${arch}} ${LEAN_RUNTIME_DIR}/image.ld
    TRIM)
endforeach()

# How add_cross_program builds a program on the C library of a cross
# architecture, such as the sample issue's POSIX programs: LIBC_BUILD_linux_<ARCH>.
# It is linked statically, so that it runs wherever the architecture's Linux
# does, with nothing of that system's libraries at hand (Debian's riscv64 C
# library has no static position-independent start-up), and small:
# optimised for size, stripped.
foreach(arch ${LEAN_ARCHITECTURES})
  set(LIBC_BUILD_linux_${arch}
    OPTIONS -I${LEAN_RUNTIME_DIR}/${arch} -Os -fno-exceptions -fno-asynchronous-unwind-tables -ffunction-sections
      -fdata-sections ${WARNINGS}
    LINK_OPTIONS -static -s -Wl,--gc-sections -Wl,--build-id=none)
endforeach()
