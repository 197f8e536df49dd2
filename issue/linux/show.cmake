# The shows of the lean Linux images of other architectures:
# build/linux-<arch>/show/tolvreen.exe, the image that ferrolith carries as
# linux-<arch> with the issue's members appended at its base.
# Included by issue/CMakeLists.txt, whose data members (the pictures and
# texts) they share; the programs are the POSIX programs built for
# the architecture (cmake/linux.cmake's add_cross_program).
set(ISSUE_PROGRAMS ${CMAKE_CURRENT_SOURCE_DIR}/programs)
set(ISSUE_LINUX_CONSOLE ${ISSUE_PROGRAMS}/posix/console.cpp ${ISSUE_PROGRAMS}/output.cpp
  ${CMAKE_SOURCE_DIR}/codepage/codepage.cpp ${ISSUE_LIB_DIR}/ilbm.cpp ${ISSUE_LIB_DIR}/pager.cpp
  ${ISSUE_LIB_DIR}/font.cpp)
foreach(arch ${LEAN_CROSS_ARCHITECTURES})
  set(members ${CMAKE_BINARY_DIR}/linux-${arch}/show-members)
  set(programs)
  add_cross_program(linux_${arch}_issue_eight ARCH ${arch} OUTPUT ${members}/EIGHT.EXE
    SOURCES ${ISSUE_PROGRAMS}/picture.cpp ${ISSUE_LINUX_CONSOLE} DEFINITIONS PICTURE_FILE="CHICK.LBM")
  add_cross_program(linux_${arch}_issue_82 ARCH ${arch} OUTPUT ${members}/82.EXE
    SOURCES ${ISSUE_PROGRAMS}/picture.cpp ${ISSUE_LINUX_CONSOLE} DEFINITIONS PICTURE_FILE="L3.LBM")
  add_cross_program(linux_${arch}_issue_reader ARCH ${arch} OUTPUT ${members}/READER.EXE
    SOURCES ${ISSUE_PROGRAMS}/reader.cpp ${ISSUE_LINUX_CONSOLE})
  list(APPEND programs linux_${arch}_issue_eight linux_${arch}_issue_82 linux_${arch}_issue_reader)
  foreach(helper CLEAR THICK NORMAL AMB2)
    string(TOLOWER ${helper} lower)
    add_cross_program(linux_${arch}_issue_${lower} ARCH ${arch} OUTPUT ${members}/${helper}.COM
      SOURCES ${ISSUE_PROGRAMS}/posix/helper.cpp ${ISSUE_LINUX_CONSOLE}
      DEFINITIONS "HELPER_SEQUENCE=\"${HELPER_${helper}}\"")
    list(APPEND programs linux_${arch}_issue_${lower})
  endforeach()
  add_show(linux_${arch}_show CARRIED linux-${arch} IMAGE linux_${arch}_tolvreen
    OUTPUT ${CMAKE_BINARY_DIR}/linux-${arch}/show/tolvreen.exe PROGRAMS_DIR ${members} PROGRAMS ${programs})
endforeach()
