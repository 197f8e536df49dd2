# The sample issue as ferrolith carries it for `ferrolith new`: each
# target's programs, the data members all targets share, and the
# text (its numbers filled in) and the note as written. Embedded by
# cmake/embed.cmake, as the launcher images are, into the library
# issue_carried that the tool links.
# Included by issue/CMakeLists.txt after the shows of every target.
set(carried_entries)
set(carried_targets ${SHOW_PROGRAM_TARGETS} show_data)
# The programs of SHOW_ORDER, for each target the build makes them for.
set(carried_programs ${SHOW_ORDER})
list(FILTER carried_programs INCLUDE REGEX "\\.(EXE|COM)$")
set(carried_systems "posix|${SHOW_MEMBERS_DIR}")
if(FERROLITH_DOS)
  list(APPEND carried_systems "dos|${DOS_SHOW_MEMBERS_DIR}")
  list(APPEND carried_targets ${DOS_SHOW_PROGRAM_TARGETS})
endif()
if(FERROLITH_WINDOWS)
  list(APPEND carried_systems "windows|${WINDOWS_SHOW_MEMBERS_DIR}")
  list(APPEND carried_targets ${WINDOWS_SHOW_PROGRAM_TARGETS})
endif()
foreach(system ${carried_systems})
  string(REPLACE "|" ";" fields "${system}")
  list(GET fields 0 name)
  list(GET fields 1 directory)
  foreach(program ${carried_programs})
    list(APPEND carried_entries "${name}|${directory}/${program}|${program}")
  endforeach()
endforeach()
foreach(file ${SHOW_DATA_FILES})
  get_filename_component(name ${file} NAME)
  list(APPEND carried_entries "any|${file}|${name}")
endforeach()
list(APPEND carried_entries "source|${ISSUE_TEXT}|text.txt"
  "source|${CMAKE_CURRENT_SOURCE_DIR}/text/note.txt|note.txt")

set(carried_source ${CMAKE_CURRENT_BINARY_DIR}/members.cpp)
embed_files(${carried_source} HEADER tools/kit.h TYPE CarriedMember FUNCTION CarriedMembers
  ENTRIES ${carried_entries} DEPENDS ${carried_targets} COMMENT "Embedding the sample issue in ferrolith")
add_library(issue_carried STATIC ${carried_source})
target_include_directories(issue_carried PUBLIC ${CMAKE_SOURCE_DIR})
