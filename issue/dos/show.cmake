# The DOS show: build/dos/show/TOLVREEN.EXE, the DOS launcher with the
# issue's eleven members appended at 9008. Included by issue/CMakeLists.txt,
# whose data members (the pictures and texts) it shares.
#
# The members, in the order of the data file's directory. The seven
# programs are stand-ins built here; replace a stand-in by putting the real
# file's path in its place in DOS_SHOW_MEMBERS and dropping it from
# DOS_SHOW_PROGRAMS.
set(DOS_SHOW_MEMBERS_DIR ${CMAKE_BINARY_DIR}/dos/show-members)
set(DOS_SHOW_PROGRAMS READER.EXE EIGHT.EXE 82.EXE CLEAR.COM THICK.COM AMB2.COM NORMAL.COM)
set(DOS_SHOW_MEMBERS
  ${DOS_SHOW_MEMBERS_DIR}/READER.EXE
  ${DOS_SHOW_MEMBERS_DIR}/EIGHT.EXE
  ${DOS_SHOW_MEMBERS_DIR}/82.EXE
  ${SHOW_MEMBERS_DIR}/R7.BIN
  ${SHOW_MEMBERS_DIR}/CHICK.LBM
  ${SHOW_MEMBERS_DIR}/L3.LBM
  ${DOS_SHOW_MEMBERS_DIR}/CLEAR.COM
  ${DOS_SHOW_MEMBERS_DIR}/THICK.COM
  ${DOS_SHOW_MEMBERS_DIR}/AMB2.COM
  ${DOS_SHOW_MEMBERS_DIR}/NORMAL.COM
  ${SHOW_MEMBERS_DIR}/TEXT.PAS)

set(DOS_SHOW_PROGRAM_TARGETS)
foreach(program ${DOS_SHOW_PROGRAMS})
  string(MAKE_C_IDENTIFIER "dos_member_${program}" target)
  add_dos_program(${target} OUTPUT ${DOS_SHOW_MEMBERS_DIR}/${program}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dos/program.cpp
    DEFINITIONS MEMBER_NAME="${program}")
  list(APPEND DOS_SHOW_PROGRAM_TARGETS ${target})
endforeach()

set(DOS_SHOW ${CMAKE_BINARY_DIR}/dos/show/TOLVREEN.EXE)
add_custom_command(OUTPUT ${DOS_SHOW}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dos/show
  COMMAND ferrolith pack -o ${DOS_SHOW} --launcher ${CMAKE_BINARY_DIR}/dos/tolvreen.exe
          --base ${DOS_DATA_FILE_BASE} ${DOS_SHOW_MEMBERS}
  DEPENDS ferrolith dos_tolvreen ${DOS_SHOW_PROGRAM_TARGETS} ${DOS_SHOW_MEMBERS}
  COMMENT "Packing build/dos/show/TOLVREEN.EXE")
add_custom_target(dos_show ALL DEPENDS ${DOS_SHOW})
