# Checks, when the build runs, that the show's members as issue/CMakeLists.txt
# lists them are the show of launcher/members.cpp as show_members prints it,
# in the order of the directory, before any show is packed; then writes
# STAMP.
#   cmake -DSHOW_MEMBERS=<program> -DSHOW_ORDER=<a|b|...> -DSTAMP=<file> -P showorder.cmake
execute_process(COMMAND ${SHOW_MEMBERS} OUTPUT_VARIABLE printed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SHOW_MEMBERS} failed: ${status}")
endif()
string(STRIP "${printed}" printed)
string(REPLACE "\n" "|" printed "${printed}")
if(NOT printed STREQUAL SHOW_ORDER)
  message(FATAL_ERROR "the show of issue/CMakeLists.txt (${SHOW_ORDER}) is not the show of "
    "launcher/members.cpp (${printed}) in the order of its directory")
endif()
file(TOUCH ${STAMP})
