# The show's programs on DOS: real-mode programs on the machine layer
# (programs/dos/machine.cpp), built as the launcher is. What each links
# besides its source: ISSUE_WITH_dos_<source>, else ISSUE_WITH_dos.
set(ISSUE_WITH_dos ${ISSUE_PROGRAMS}/dos/machine.cpp ${ISSUE_LIB_DIR}/ilbm.cpp ${ISSUE_LIB_DIR}/pager.cpp
  ${ISSUE_LIB_DIR}/font.cpp)
set(ISSUE_WITH_dos_picture.cpp ${ISSUE_PROGRAMS}/dos/machine.cpp ${ISSUE_LIB_DIR}/ilbm.cpp)
set(ISSUE_WITH_dos_reader.cpp ${ISSUE_PROGRAMS}/dos/machine.cpp ${ISSUE_LIB_DIR}/pager.cpp)
set(ISSUE_WITH_dos_helper.cpp ${ISSUE_PROGRAMS}/dos/machine.cpp ${ISSUE_LIB_DIR}/font.cpp)
