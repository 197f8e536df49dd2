# Compiling with a cross compiler by commands of the build's own, for the
# targets CMake's one toolchain does not build: the Windows programs
# (cmake/windows.cmake) and the lean Linux images of other architectures
# with their shows' programs (cmake/linux.cmake).
#
#   cross_compile(<system> <folder> <cc> <cxx> <target> <source> <list> <option>...)
#
# compiles `source` (C with `cc`, C++ with `cxx`) with the options into an
# object of `target` under build/<folder>/obj/, its header dependencies
# followed, and appends the object to the variable named by `list`;
# `system` names the system in the build's messages.
function(cross_compile system folder cc cxx target source list)
  get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
  set(object ${CMAKE_BINARY_DIR}/${folder}/obj/${target}/${relative}.o)
  get_filename_component(objectDir ${object} DIRECTORY)
  if(source MATCHES "\\.c$")
    set(compiler ${cc})
    set(language -std=gnu11)
  else()
    set(compiler ${cxx})
    set(language -std=c++17)
  endif()
  add_custom_command(OUTPUT ${object}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${objectDir}
    COMMAND ${compiler} ${language} ${ARGN} -I${CMAKE_SOURCE_DIR}
            -MD -MF ${object}.d -MT ${object} -c ${source} -o ${object}
    DEPENDS ${source}
    DEPFILE ${object}.d
    COMMENT "Compiling ${relative} for ${system} (${target})"
    VERBATIM COMMAND_EXPAND_LISTS)
  set(${list} ${${list}} ${object} PARENT_SCOPE)
endfunction()
