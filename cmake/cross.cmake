# Programs built with a compiler other than CMake's own, by commands of the
# build's own, so that the host build's flags never reach them: the lean
# Linux images of other architectures, the Windows programs, and the sample
# issue's programs for those targets. Each run-time describes how it builds
# a program as arguments of this function (cmake/linux.cmake,
# cmake/windows.cmake), which the callers pass on.
#
#   add_cross_program(<target> TOOLCHAIN <prefix> FOLDER <folder> OUTPUT <file>
#                     SOURCES <source>... [DEFINITIONS <definition>...]
#                     [OPTIONS <option>...] [PROGRAM_OPTIONS <option>...]
#                     [CXX_OPTIONS <option>...]
#                     [LIBRARY_SOURCES <source>...] [LIBRARY_OPTIONS <option>...]
#                     [RUNTIME_SOURCES <source>...] [RUNTIME_OPTIONS <option>...]
#                     [LINK_OPTIONS <option>...] [LINK_DEPENDS <file>...] [TRIM])
#
# compiles each source with <prefix>-gcc (C) or <prefix>-g++ (C++) into
# build/<folder>/obj/<target>/, its header dependencies followed, and links
# <file> with <prefix>-g++; elftrim trims it after the link with TRIM. Every
# source gets OPTIONS and the definitions; SOURCES get PROGRAM_OPTIONS and,
# the C++ ones, CXX_OPTIONS; LIBRARY_SOURCES (the run-time's parts optimised
# with the program) get PROGRAM_OPTIONS and LIBRARY_OPTIONS; RUNTIME_SOURCES
# (the parts built apart) RUNTIME_OPTIONS. The link takes OPTIONS and
# PROGRAM_OPTIONS, then the objects and LINK_OPTIONS. Other targets depend
# on <target>.
function(add_cross_program target)
  cmake_parse_arguments(PARSE_ARGV 1 PROGRAM "TRIM" "TOOLCHAIN;FOLDER;OUTPUT"
    "SOURCES;DEFINITIONS;OPTIONS;PROGRAM_OPTIONS;CXX_OPTIONS;LIBRARY_SOURCES;LIBRARY_OPTIONS;RUNTIME_SOURCES;RUNTIME_OPTIONS;LINK_OPTIONS;LINK_DEPENDS")
  set(cc ${CROSS_CC_${PROGRAM_TOOLCHAIN}})
  set(cxx ${CROSS_CXX_${PROGRAM_TOOLCHAIN}})
  set(definitions)
  foreach(definition ${PROGRAM_DEFINITIONS})
    list(APPEND definitions "-D${definition}")
  endforeach()
  # Each group of sources, and the options it adds to OPTIONS.
  set(group_PROGRAM ${PROGRAM_PROGRAM_OPTIONS})
  set(group_LIBRARY ${PROGRAM_PROGRAM_OPTIONS} ${PROGRAM_LIBRARY_OPTIONS})
  set(group_RUNTIME ${PROGRAM_RUNTIME_OPTIONS})
  set(PROGRAM_PROGRAM_SOURCES ${PROGRAM_SOURCES})
  set(objects)
  foreach(group PROGRAM LIBRARY RUNTIME)
    foreach(source ${PROGRAM_${group}_SOURCES})
      get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
      set(object ${CMAKE_BINARY_DIR}/${PROGRAM_FOLDER}/obj/${target}/${relative}.o)
      get_filename_component(objectDir ${object} DIRECTORY)
      set(language)
      if(source MATCHES "\\.c$")
        set(compile ${cc} -std=gnu11)
      else()
        set(compile ${cxx} -std=c++17)
        if(group STREQUAL "PROGRAM")
          set(language ${PROGRAM_CXX_OPTIONS})
        endif()
      endif()
      # The options last: a definition among them may hold a "[", after
      # which CMake no longer splits the list.
      add_custom_command(OUTPUT ${object}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${objectDir}
        COMMAND ${compile} ${PROGRAM_OPTIONS} ${group_${group}} ${language} ${definitions} -I${CMAKE_SOURCE_DIR}
                -MD -MF ${object}.d -MT ${object} -c ${source} -o ${object}
        DEPENDS ${source}
        DEPFILE ${object}.d
        COMMENT "Compiling ${relative} for ${PROGRAM_FOLDER} (${target})"
        VERBATIM COMMAND_EXPAND_LISTS)
      list(APPEND objects ${object})
    endforeach()
  endforeach()
  set(trim)
  if(PROGRAM_TRIM)
    set(trim COMMAND elftrim ${PROGRAM_OUTPUT})
    list(APPEND PROGRAM_LINK_DEPENDS elftrim)
  endif()
  # Across sources gcc sees a handle filled in by a call that returns an
  # error number and not that Check never returns on one.
  get_filename_component(directory ${PROGRAM_OUTPUT} DIRECTORY)
  add_custom_command(OUTPUT ${PROGRAM_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
    COMMAND ${cxx} ${PROGRAM_OPTIONS} ${PROGRAM_PROGRAM_OPTIONS} -Wno-maybe-uninitialized ${objects}
            ${PROGRAM_LINK_OPTIONS} -o ${PROGRAM_OUTPUT}
    ${trim}
    DEPENDS ${objects} ${PROGRAM_LINK_DEPENDS}
    COMMENT "Linking ${PROGRAM_OUTPUT}"
    VERBATIM COMMAND_EXPAND_LISTS)
  add_custom_target(${target} ALL DEPENDS ${PROGRAM_OUTPUT})
endfunction()

# Finds the compilers of the cross toolchain <prefix> (<prefix>-gcc and
# <prefix>-g++) for add_cross_program; sets <var> to whether both are there.
function(find_cross_toolchain prefix var)
  find_program(CROSS_CXX_${prefix} ${prefix}-g++)
  find_program(CROSS_CC_${prefix} ${prefix}-gcc)
  if(CROSS_CXX_${prefix} AND CROSS_CC_${prefix})
    set(${var} ON PARENT_SCOPE)
  else()
    set(${var} OFF PARENT_SCOPE)
  endif()
endfunction()
