# The sample issue as ferrolith carries it for `ferrolith new` and for the
# programs a maker's issue leaves to it (pack, release): each
# target's programs, the data members all targets share, and the
# text (its numbers filled in) and the note as written. Embedded by
# cmake/embed.cmake, as the launcher images are, into the library
# issue_carried that the tool links.
# Included by issue/CMakeLists.txt after the shows of every target.
set(carried_entries)
set(carried_targets show_data)
# The programs of SHOW_ORDER, for each row the build makes whose programs
# `new` carries, under the name its image is carried as.
foreach(row ${rows})
  if(NOT TARGET_${row}_new)
    continue()
  endif()
  get_property(name GLOBAL PROPERTY LAUNCHER_CARRIED_AS_${row})
  list(APPEND carried_targets ${SHOW_PROGRAM_TARGETS_${row}})
  foreach(program ${SHOW_PROGRAMS})
    list(APPEND carried_entries "${name}|${SHOW_PROGRAMS_DIR_${row}}/${program}|${program}")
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
