# The show's programs on POSIX: console programs over the terminal
# (programs/posix/console.cpp) on the C library, unlike the launcher. The
# host's are built by the host compiler and link issue_core; a cross
# target's are built by add_cross_program with LIBC_BUILD_<runtime>_<arch>
# (cmake/linux.cmake), the issue's library compiled in. Small: optimised for
# size and stripped.
set(ISSUE_PROGRAM_OPTIONS -Os -fno-exceptions -fno-asynchronous-unwind-tables)
set(ISSUE_CONSOLE ${ISSUE_PROGRAMS}/posix/console.cpp ${ISSUE_PROGRAMS}/output.cpp
  ${CMAKE_SOURCE_DIR}/codepage/codepage.cpp)

# The program <file> of the show of row <row>, the CMake target <target>,
# from <source> with the definitions that follow.
function(add_show_program_posix target row file source)
  if(TARGET_${row}_toolchain STREQUAL "host")
    add_executable(${target} ${source} ${ISSUE_CONSOLE})
    target_link_libraries(${target} PRIVATE issue_core)
    target_compile_options(${target} PRIVATE ${ISSUE_PROGRAM_OPTIONS})
    target_compile_definitions(${target} PRIVATE ${ARGN})
    target_link_options(${target} PRIVATE -s -Wl,--gc-sections -Wl,-z,noseparate-code -Wl,--build-id=none)
    get_filename_component(directory ${file} DIRECTORY)
    get_filename_component(name ${file} NAME)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${directory} OUTPUT_NAME ${name} SUFFIX "")
  else()
    add_cross_program(${target} TOOLCHAIN ${TARGET_${row}_toolchain} FOLDER ${TARGET_${row}_folder} OUTPUT ${file}
      SOURCES ${source} ${ISSUE_CONSOLE} ${ISSUE_LIB_DIR}/ilbm.cpp ${ISSUE_LIB_DIR}/pager.cpp
        ${ISSUE_LIB_DIR}/terminal.cpp ${ISSUE_LIB_DIR}/font.cpp
      DEFINITIONS ${ARGN} ${LIBC_BUILD_${TARGET_${row}_runtime}_${TARGET_${row}_arch}})
  endif()
endfunction()
