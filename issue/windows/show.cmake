# The Windows show: build/windows/show/tolvreen.exe, the Windows launcher
# that ferrolith carries with the issue's members appended at its
# base. Included by issue/CMakeLists.txt, whose data members (the pictures
# and texts) it shares; the programs are the Windows builds of
# issue/programs/, console programs without a C run-time like the launcher.
set(WINDOWS_SHOW_MEMBERS_DIR ${CMAKE_BINARY_DIR}/windows/show-members)
set(ISSUE_PROGRAMS ${CMAKE_CURRENT_SOURCE_DIR}/programs)
set(ISSUE_WINDOWS_CONSOLE ${ISSUE_PROGRAMS}/windows/console.cpp ${ISSUE_PROGRAMS}/windows/cells.cpp
  ${ISSUE_PROGRAMS}/windows/sequences.cpp ${ISSUE_PROGRAMS}/output.cpp ${ISSUE_LIB_DIR}/pager.cpp
  ${CMAKE_SOURCE_DIR}/codepage/codepage.cpp)

add_windows_program(windows_issue_eight OUTPUT ${WINDOWS_SHOW_MEMBERS_DIR}/EIGHT.EXE
  SOURCES ${ISSUE_PROGRAMS}/picture.cpp ${ISSUE_LIB_DIR}/ilbm.cpp ${ISSUE_WINDOWS_CONSOLE}
  DEFINITIONS PICTURE_FILE="CHICK.LBM")
add_windows_program(windows_issue_82 OUTPUT ${WINDOWS_SHOW_MEMBERS_DIR}/82.EXE
  SOURCES ${ISSUE_PROGRAMS}/picture.cpp ${ISSUE_LIB_DIR}/ilbm.cpp ${ISSUE_WINDOWS_CONSOLE}
  DEFINITIONS PICTURE_FILE="L3.LBM")
add_windows_program(windows_issue_reader OUTPUT ${WINDOWS_SHOW_MEMBERS_DIR}/READER.EXE
  SOURCES ${ISSUE_PROGRAMS}/reader.cpp ${ISSUE_WINDOWS_CONSOLE})
set(WINDOWS_SHOW_PROGRAM_TARGETS windows_issue_eight windows_issue_82 windows_issue_reader)
foreach(helper CLEAR THICK NORMAL AMB2)
  string(TOLOWER ${helper} lower)
  add_windows_program(windows_issue_${lower} OUTPUT ${WINDOWS_SHOW_MEMBERS_DIR}/${helper}.COM
    SOURCES ${ISSUE_PROGRAMS}/windows/helper.cpp ${ISSUE_PROGRAMS}/windows/sequences.cpp DEFINITIONS HELPER_${helper})
  list(APPEND WINDOWS_SHOW_PROGRAM_TARGETS windows_issue_${lower})
endforeach()

add_show(windows_show CARRIED windows IMAGE windows_tolvreen OUTPUT ${CMAKE_BINARY_DIR}/windows/show/tolvreen.exe
  PROGRAMS_DIR ${WINDOWS_SHOW_MEMBERS_DIR} PROGRAMS ${WINDOWS_SHOW_PROGRAM_TARGETS})
