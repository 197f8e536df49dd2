# Windows console programs (x86-64) built with the mingw-w64 cross compiler
# (MINGW_CXX), which this project runs beside the host compiler: every
# source is compiled and linked by custom commands, so the host build's
# flags never reach them.
#
#   add_windows_program(<target> OUTPUT <file> SOURCES <source>... [DEFINITIONS <definition>...])
#
# builds <file>, a console program without a C run-time: it links
# runtime/windows/ (entry, stack protector, memory functions, the section
# layout image.ld), imports from kernel32 alone, and defines WindowsEntry
# (runtime/windows/runtime.h). Other targets depend on <target>.
#
# The file ends with the Windows launcher image, build/windows/tolvreen.exe,
# from the launcher and member store sources and WINDOWS_PLATFORM_SOURCES.

# Why each flag, beyond the host launcher's: all of an image is within 2 GiB
# of its code, so its data is reached directly rather than through pointers
# the loader may patch; the Windows headers want a version (7 and later).
set(WINDOWS_COMPILE_OPTIONS
  -g0 -fno-ident -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables
  -mcmodel=small -fno-crossjumping -fno-optimize-sibling-calls -fno-ipa-icf -fno-threadsafe-statics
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
set(WINDOWS_RUNTIME_SOURCES
  ${CMAKE_SOURCE_DIR}/runtime/windows/start.cpp
  ${CMAKE_SOURCE_DIR}/runtime/windows/memory.cpp)

# Compiles `source` with the options after `list` into an object of
# `target`; appends the object to the variable named by `list`.
function(windows_compile target source list)
  cross_compile(Windows windows ${MINGW_CXX} ${MINGW_CXX} ${target} ${source} ${list} ${ARGN})
  set(${list} ${${list}} PARENT_SCOPE)
endfunction()

function(add_windows_program target)
  cmake_parse_arguments(PARSE_ARGV 1 WIN "" "OUTPUT" "SOURCES;DEFINITIONS")
  set(options ${WINDOWS_COMPILE_OPTIONS})
  foreach(definition ${WIN_DEFINITIONS})
    list(APPEND options "-D${definition}")
  endforeach()
  set(objects)
  foreach(source ${WIN_SOURCES})
    windows_compile(${target} ${source} objects ${options} ${WINDOWS_PROGRAM_OPTIONS})
  endforeach()
  foreach(source ${WINDOWS_RUNTIME_SOURCES})
    windows_compile(${target} ${source} objects ${WINDOWS_COMPILE_OPTIONS} ${WINDOWS_RUNTIME_OPTIONS})
  endforeach()
  # Across sources gcc sees a handle filled in by a call that returns an
  # error number and not that Check never returns on one.
  set(link ${options} ${WINDOWS_PROGRAM_OPTIONS} -Wno-maybe-uninitialized ${objects}
    ${WINDOWS_LINK_OPTIONS} ${WINDOWS_RUNTIME_LINK_OPTIONS})
  get_filename_component(directory ${WIN_OUTPUT} DIRECTORY)
  add_custom_command(OUTPUT ${WIN_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
    COMMAND ${MINGW_CXX} ${link} -o ${WIN_OUTPUT}
    DEPENDS ${objects} ${WINDOWS_LINKER_SCRIPT}
    COMMENT "Linking ${WIN_OUTPUT}"
    VERBATIM COMMAND_EXPAND_LISTS)
  add_custom_target(${target} ALL DEPENDS ${WIN_OUTPUT})
endfunction()

# The Windows platform, and the launcher image on it. Its data file sits at
# the default base, as on DOS.
set(WINDOWS_PLATFORM_SOURCES
  ${PLATFORM_COMMON_SOURCES}
  ${CMAKE_SOURCE_DIR}/codepage/codepage.cpp
  ${CMAKE_SOURCE_DIR}/platform/windows/console.cpp
  ${CMAKE_SOURCE_DIR}/platform/windows/errors.cpp
  ${CMAKE_SOURCE_DIR}/platform/windows/files.cpp
  ${CMAKE_SOURCE_DIR}/platform/windows/process.cpp
  ${CMAKE_SOURCE_DIR}/platform/windows/program.cpp)
launcher_image_source(windows mark)
add_windows_program(windows_tolvreen OUTPUT ${CMAKE_BINARY_DIR}/windows/tolvreen.exe
  SOURCES ${LAUNCHER_SOURCES} ${mark} ${MEMBERSTORE_SOURCES} ${WINDOWS_PLATFORM_SOURCES})
carry_launcher_image(windows windows_tolvreen ${CMAKE_BINARY_DIR}/windows/tolvreen.exe windows)
