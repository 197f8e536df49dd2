# The sample issue as ferrolith carries it for `ferrolith new`: each
# target's seven programs, the four data members all targets share, and the
# text (its numbers filled in) and the note as written. Embedded by cmake/embed.cmake, as the
# launcher images are, into the library issue_carried that the tool links.
# Included by issue/CMakeLists.txt after the shows of every target.
set(carried_entries)
set(carried_files)
set(carried_targets ${SHOW_PROGRAM_TARGETS} show_data)
set(SHOW_PROGRAMS READER.EXE EIGHT.EXE 82.EXE CLEAR.COM THICK.COM AMB2.COM NORMAL.COM)
foreach(program ${SHOW_PROGRAMS})
  list(APPEND carried_entries "posix|${SHOW_MEMBERS_DIR}/${program}|${program}")
endforeach()
if(FERROLITH_DOS)
  foreach(program ${SHOW_PROGRAMS})
    list(APPEND carried_entries "dos|${DOS_SHOW_MEMBERS_DIR}/${program}|${program}")
  endforeach()
  list(APPEND carried_targets ${DOS_SHOW_PROGRAM_TARGETS})
endif()
if(FERROLITH_WINDOWS)
  foreach(program ${SHOW_PROGRAMS})
    list(APPEND carried_entries "windows|${WINDOWS_SHOW_MEMBERS_DIR}/${program}|${program}")
  endforeach()
  list(APPEND carried_targets ${WINDOWS_SHOW_PROGRAM_TARGETS})
endif()
foreach(file ${SHOW_DATA_FILES})
  get_filename_component(name ${file} NAME)
  list(APPEND carried_entries "any|${file}|${name}")
endforeach()
list(APPEND carried_entries "source|${ISSUE_TEXT}|text.txt"
  "source|${CMAKE_CURRENT_SOURCE_DIR}/text/note.txt|note.txt")

set(carried_arguments)
set(index 0)
foreach(entry ${carried_entries})
  list(APPEND carried_arguments "-DIMAGE_${index}=${entry}")
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 1 file)
  list(APPEND carried_files ${file})
  math(EXPR index "${index} + 1")
endforeach()
set(carried_source ${CMAKE_CURRENT_BINARY_DIR}/members.cpp)
add_custom_command(OUTPUT ${carried_source}
  COMMAND ${CMAKE_COMMAND} -DOUT=${carried_source} -DCOUNT=${index} ${carried_arguments}
          -DHEADER=tools/kit.h -DTYPE=CarriedMember -DFUNCTION=CarriedMembers
          -P ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
  DEPENDS ${carried_targets} ${carried_files} ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
  COMMENT "Embedding the sample issue in ferrolith" VERBATIM)
add_library(issue_carried STATIC ${carried_source})
target_include_directories(issue_carried PUBLIC ${CMAKE_SOURCE_DIR})
