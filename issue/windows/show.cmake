# The show's programs on Windows: console programs without a C run-time,
# built as the launcher is, over the console of programs/windows/. What each
# links besides its source: ISSUE_WITH_windows_<source>, else
# ISSUE_WITH_windows.
set(ISSUE_WINDOWS_CONSOLE ${ISSUE_PROGRAMS}/windows/console.cpp ${ISSUE_PROGRAMS}/windows/cells.cpp
  ${ISSUE_PROGRAMS}/windows/sequences.cpp ${ISSUE_PROGRAMS}/output.cpp ${ISSUE_LIB_DIR}/pager.cpp
  ${CMAKE_SOURCE_DIR}/codepage/codepage.cpp)
set(ISSUE_WITH_windows ${ISSUE_LIB_DIR}/ilbm.cpp ${ISSUE_WINDOWS_CONSOLE})
set(ISSUE_WITH_windows_picture.cpp ${ISSUE_LIB_DIR}/ilbm.cpp ${ISSUE_WINDOWS_CONSOLE})
set(ISSUE_WITH_windows_reader.cpp ${ISSUE_WINDOWS_CONSOLE})
set(ISSUE_WITH_windows_helper.cpp ${ISSUE_PROGRAMS}/windows/sequences.cpp)
