# Real-mode DOS programs built with the host g++: freestanding 32-bit code
# run in 16-bit mode (-m16, which needs a 386 or later), linked by
# runtime/dos/tiny.ld into a tiny-model MZ executable.
#
#   add_dos_program(<target> OUTPUT <file> SOURCES <source>... [DEFINITIONS <definition>...])
#
# builds <file>: an MZ executable, or, when <file> ends in .COM, the same
# image without its header as a COM program. The real-mode run-time
# (runtime/dos/: the start-up code and the DOS calls) is linked into every
# program; the program defines DosEntry (runtime/dos/dos.h). Other targets
# depend on <target>.
include_guard(GLOBAL)

set(DOS_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/runtime/dos/tiny.ld)

# Why each flag: no C library, exceptions, RTTI or unwind tables exist;
# Debian's g++ makes PIE code by default; gcc would turn the copy loops of
# memcpy and memset into calls to themselves; addresses below 100h (the
# program segment prefix) are valid here, not a null page; static locals
# need no guards in one thread; a 386 is the oldest processor -m16 code runs
# on, and DOSBox emulates no later instructions (cmov) than it needs; and
# every call of Check keeps a place of its own (CHECK_IN_PLACE_OPTIONS).
set(DOS_COMPILE_OPTIONS
  -m16 -march=i386 -mregparm=3 -malign-data=abi -Os -g0 -ffreestanding -fno-exceptions -fno-rtti
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-pie -fno-stack-protector
  -fcf-protection=none -fno-tree-loop-distribute-patterns --param=min-pagesize=0
  -fno-delete-null-pointer-checks -fno-threadsafe-statics -ffunction-sections -fdata-sections
  ${CHECK_IN_PLACE_OPTIONS} -U_FORTIFY_SOURCE)
set(DOS_LINK_OPTIONS
  -m16 -nostdlib -static -no-pie -Wl,-T,${DOS_LINKER_SCRIPT} -Wl,--gc-sections
  -Wl,--build-id=none -Wl,-z,noexecstack -Wl,--no-warn-rwx-segments)

# The run-time, compiled once; the link keeps of it what each program uses.
set(DOS_RUNTIME_DIR ${CMAKE_SOURCE_DIR}/runtime/dos)
add_library(dos_runtime OBJECT
  ${DOS_RUNTIME_DIR}/startup.cpp ${DOS_RUNTIME_DIR}/calls.cpp ${DOS_RUNTIME_DIR}/exec.cpp)
target_include_directories(dos_runtime PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(dos_runtime PRIVATE ${DOS_COMPILE_OPTIONS})

function(add_dos_program target)
  cmake_parse_arguments(PARSE_ARGV 1 DOS "" "OUTPUT" "SOURCES;DEFINITIONS")
  add_executable(${target} ${DOS_SOURCES})
  target_link_libraries(${target} PRIVATE dos_runtime)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE ${DOS_DEFINITIONS})
  target_compile_options(${target} PRIVATE ${DOS_COMPILE_OPTIONS})
  target_link_options(${target} PRIVATE ${DOS_LINK_OPTIONS} -Wl,-Map,$<TARGET_FILE:${target}>.map)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/dos/elf SUFFIX .elf
    LINK_DEPENDS ${DOS_LINKER_SCRIPT})
  get_filename_component(directory ${DOS_OUTPUT} DIRECTORY)
  set(strip_header)
  if(DOS_OUTPUT MATCHES "\\.[Cc][Oo][Mm]$")
    set(strip_header --remove-section=.header)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
    COMMAND ${CMAKE_OBJCOPY} -O binary ${strip_header} $<TARGET_FILE:${target}> ${DOS_OUTPUT}
    VERBATIM)
endfunction()
