# The Windows show: build/windows/show/tolvreen.exe, the Windows launcher
# that ferrolith carries with the issue's eleven members appended at its
# base. Included by
# issue/CMakeLists.txt, whose data members (the pictures and texts) it
# shares; the seven programs are the Windows builds of issue/programs/,
# console programs without a C run-time like the launcher.
set(WINDOWS_SHOW_MEMBERS_DIR ${CMAKE_BINARY_DIR}/windows/show-members)
set(ISSUE_PROGRAMS ${CMAKE_CURRENT_SOURCE_DIR}/programs)
set(ISSUE_WINDOWS_CONSOLE ${ISSUE_PROGRAMS}/windows/console.cpp ${ISSUE_PROGRAMS}/output.cpp ${ISSUE_PROGRAMS}/pager.cpp
  ${CMAKE_SOURCE_DIR}/platform/codepage.cpp)

add_windows_program(windows_issue_eight FREESTANDING OUTPUT ${WINDOWS_SHOW_MEMBERS_DIR}/EIGHT.EXE
  SOURCES ${ISSUE_PROGRAMS}/picture.cpp ${ISSUE_PROGRAMS}/ilbm.cpp ${ISSUE_WINDOWS_CONSOLE}
  DEFINITIONS PICTURE_FILE="CHICK.LBM")
add_windows_program(windows_issue_82 FREESTANDING OUTPUT ${WINDOWS_SHOW_MEMBERS_DIR}/82.EXE
  SOURCES ${ISSUE_PROGRAMS}/picture.cpp ${ISSUE_PROGRAMS}/ilbm.cpp ${ISSUE_WINDOWS_CONSOLE}
  DEFINITIONS PICTURE_FILE="L3.LBM")
add_windows_program(windows_issue_reader FREESTANDING OUTPUT ${WINDOWS_SHOW_MEMBERS_DIR}/READER.EXE
  SOURCES ${ISSUE_PROGRAMS}/reader.cpp ${ISSUE_WINDOWS_CONSOLE})
set(WINDOWS_SHOW_PROGRAM_TARGETS windows_issue_eight windows_issue_82 windows_issue_reader)
foreach(helper CLEAR THICK NORMAL AMB2)
  string(TOLOWER ${helper} lower)
  add_windows_program(windows_issue_${lower} FREESTANDING OUTPUT ${WINDOWS_SHOW_MEMBERS_DIR}/${helper}.COM
    SOURCES ${ISSUE_PROGRAMS}/windows/helper.cpp DEFINITIONS HELPER_${helper})
  list(APPEND WINDOWS_SHOW_PROGRAM_TARGETS windows_issue_${lower})
endforeach()

# The members, in the order of the data file's directory.
set(WINDOWS_SHOW_MEMBERS)
foreach(file ${SHOW_ORDER})
  if(file MATCHES "\\.(EXE|COM)$")
    list(APPEND WINDOWS_SHOW_MEMBERS ${WINDOWS_SHOW_MEMBERS_DIR}/${file})
  else()
    list(APPEND WINDOWS_SHOW_MEMBERS ${SHOW_MEMBERS_DIR}/${file})
  endif()
endforeach()

set(WINDOWS_SHOW ${CMAKE_BINARY_DIR}/windows/show/tolvreen.exe)
add_custom_command(OUTPUT ${WINDOWS_SHOW}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/windows/show
  COMMAND ferrolith pack -o ${WINDOWS_SHOW} --target windows ${WINDOWS_SHOW_MEMBERS}
  DEPENDS ferrolith windows_tolvreen ${WINDOWS_SHOW_PROGRAM_TARGETS} ${WINDOWS_SHOW_MEMBERS}
  COMMENT "Packing build/windows/show/tolvreen.exe")
add_custom_target(windows_show ALL DEPENDS ${WINDOWS_SHOW})
add_dependencies(windows_show show_data)
