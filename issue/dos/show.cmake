# The DOS show: build/dos/show/TOLVREEN.EXE, the DOS launcher that
# ferrolith carries with the issue's members appended at its base.
# Included by issue/CMakeLists.txt, whose data members (the pictures and
# texts) it shares; the programs are the DOS builds of
# issue/programs/.
set(DOS_SHOW_MEMBERS_DIR ${CMAKE_BINARY_DIR}/dos/show-members)
set(ISSUE_PROGRAMS ${CMAKE_CURRENT_SOURCE_DIR}/programs)
set(ISSUE_DOS_CORE ${ISSUE_PROGRAMS}/dos/machine.cpp ${ISSUE_LIB_DIR}/ilbm.cpp)

add_dos_program(dos_issue_eight OUTPUT ${DOS_SHOW_MEMBERS_DIR}/EIGHT.EXE
  SOURCES ${ISSUE_PROGRAMS}/dos/picture.cpp ${ISSUE_DOS_CORE} DEFINITIONS PICTURE_FILE="CHICK.LBM")
add_dos_program(dos_issue_82 OUTPUT ${DOS_SHOW_MEMBERS_DIR}/82.EXE
  SOURCES ${ISSUE_PROGRAMS}/dos/picture.cpp ${ISSUE_DOS_CORE} DEFINITIONS PICTURE_FILE="L3.LBM")
add_dos_program(dos_issue_reader OUTPUT ${DOS_SHOW_MEMBERS_DIR}/READER.EXE
  SOURCES ${ISSUE_PROGRAMS}/dos/reader.cpp ${ISSUE_PROGRAMS}/dos/machine.cpp ${ISSUE_LIB_DIR}/pager.cpp)
set(DOS_SHOW_PROGRAM_TARGETS dos_issue_eight dos_issue_82 dos_issue_reader)
foreach(helper CLEAR THICK NORMAL AMB2)
  string(TOLOWER ${helper} lower)
  add_dos_program(dos_issue_${lower} OUTPUT ${DOS_SHOW_MEMBERS_DIR}/${helper}.COM
    SOURCES ${ISSUE_PROGRAMS}/dos/helper.cpp ${ISSUE_PROGRAMS}/dos/machine.cpp ${ISSUE_LIB_DIR}/font.cpp
    DEFINITIONS HELPER_${helper})
  list(APPEND DOS_SHOW_PROGRAM_TARGETS dos_issue_${lower})
endforeach()

add_show(dos_show CARRIED dos IMAGE dos_tolvreen OUTPUT ${CMAKE_BINARY_DIR}/dos/show/TOLVREEN.EXE
  PROGRAMS_DIR ${DOS_SHOW_MEMBERS_DIR} PROGRAMS ${DOS_SHOW_PROGRAM_TARGETS})
