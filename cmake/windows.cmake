# Windows console programs (x86-64) built with the mingw-w64 cross compiler,
# which this project runs beside the host compiler: RUNTIME_BUILD_windows_x86-64, the
# arguments of add_cross_program (cmake/cross.cmake) that build a console
# program without a C run-time. It links runtime/windows/ (entry, stack
# protector, memory functions, the section layout image.ld), imports from
# kernel32 alone, and defines WindowsEntry (runtime/windows/runtime.h).
include_guard(GLOBAL)

# Why each flag, beyond the host launcher's: all of an image is within 2 GiB
# of its code, so its data is reached directly rather than through pointers
# the loader may patch; the Windows headers want a version (7 and later).
set(WINDOWS_COMPILE_OPTIONS
  -g0 -fno-ident -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables
  -mcmodel=small ${CHECK_IN_PLACE_OPTIONS} -fno-threadsafe-statics
  -fstack-protector-strong -D_WIN32_WINNT=0x0601 -DWIN32_LEAN_AND_MEAN ${WARNINGS})
# The programs are optimised for size across all their sources at link
# time, with no padding between functions and loops (gcc's sections per
# function would each be padded to 16 bytes instead); gcc would turn copy
# loops into calls of the very memcpy and memset the run-time implements.
set(WINDOWS_PROGRAM_OPTIONS
  -Oz -flto -falign-functions=1 -falign-jumps=1 -falign-loops=1 -falign-labels=1 -ffreestanding
  -fno-tree-loop-distribute-patterns)
# The run-time itself is compiled without link-time optimisation: the
# compiler's own calls into it (the stack protector's) appear only after
# that step.
set(WINDOWS_RUNTIME_OPTIONS -Oz -ffunction-sections -ffreestanding -fno-tree-loop-distribute-patterns)
# The image is relocatable and marked so (ASLR, above 4 GiB), its data never
# executable; no time stamp, so builds are alike; stripped.
set(WINDOWS_LINK_OPTIONS
  -Wl,--subsystem,console -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat
  -Wl,--gc-sections -Wl,--no-insert-timestamp -s)
# kernel32 is the only library imported from; libgcc brings the stack probe
# that frames above a page call; runtime/windows/image.ld lays out the
# sections.
set(WINDOWS_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/runtime/windows/image.ld)
set(WINDOWS_RUNTIME_LINK_OPTIONS
  -nostdlib -nostartfiles -Wl,-e,WindowsStart -Wl,-T,${WINDOWS_LINKER_SCRIPT} -lkernel32 -lgcc)

set(RUNTIME_BUILD_windows_x86-64
  OPTIONS ${WINDOWS_COMPILE_OPTIONS}
  PROGRAM_OPTIONS ${WINDOWS_PROGRAM_OPTIONS}
  RUNTIME_SOURCES ${CMAKE_SOURCE_DIR}/runtime/windows/start.cpp ${CMAKE_SOURCE_DIR}/runtime/windows/memory.cpp
  RUNTIME_OPTIONS ${WINDOWS_RUNTIME_OPTIONS}
  LINK_OPTIONS ${WINDOWS_LINK_OPTIONS} ${WINDOWS_RUNTIME_LINK_OPTIONS}
  LINK_DEPENDS ${WINDOWS_LINKER_SCRIPT})
