# What the tests need from the system, checked when the build is configured.
# Whatever is missing stops the configure step with the Debian package that
# tests/packages.txt lists for it, so no test is ever left out for want of a
# package. `bash tests/run` installs them all.

set(TEST_PACKAGES_FILE ${CMAKE_SOURCE_DIR}/tests/packages.txt)

# Sets <var> to the package tests/packages.txt lists under <key>, the
# package's name or its command, with {clang} replaced by CLANG_MAJOR. A key
# the list does not hold is a fault of the build files.
function(test_package var key)
  file(STRINGS ${TEST_PACKAGES_FILE} lines)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(REGEX MATCHALL "[^ \t]+" fields "${line}")
    list(LENGTH fields count)
    if(count EQUAL 0)
      continue()
    endif()
    list(GET fields 0 package)
    set(command "")
    if(count GREATER 1)
      list(GET fields 1 command)
    endif()
    if(key STREQUAL package OR key STREQUAL command)
      string(REPLACE "{clang}" "${CLANG_MAJOR}" package "${package}")
      set(${var} ${package} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "tests/packages.txt lists no package for ${key}")
endfunction()

# Stops the configure step: <what> is missing, and the package of <key>
# brings it.
function(missing_test_package what key)
  test_package(package ${key})
  message(FATAL_ERROR "${what} not found: the tests need the Debian package ${package}. "
    "bash tests/run installs what tests/packages.txt lists (as root), or turn the tests off "
    "with -DFERROLITH_TESTS=OFF.")
endfunction()

# Finds the program <name> into the cache variable <var>, or stops.
function(require_test_program var name)
  find_program(${var} ${name})
  if(NOT ${var})
    missing_test_package("${name}" ${name})
  endif()
endfunction()

find_package(GTest)
if(NOT GTest_FOUND)
  missing_test_package(GoogleTest libgtest-dev)
endif()

# ferrolith's picture commands, which the maker's round trip tests.
if(NOT FERROLITH_PNG)
  missing_test_package(libpng libpng-dev)
endif()

require_test_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
require_test_program(FILE_EXECUTABLE file)
require_test_program(VALGRIND valgrind)
require_test_program(ILBMTOPPM ilbmtoppm)
require_test_program(SIXEL2PNG sixel2png)
require_test_program(PYTHON3 python3)
if(FERROLITH_DOS AND FERROLITH_DOS_TESTS)
  require_test_program(DOSBOX_EXECUTABLE dosbox)
  # A real FAT floppy for the disk's own failures. mkfs.fat lives in sbin,
  # which a user's PATH may leave out.
  find_program(MKFS_FAT_EXECUTABLE mkfs.fat PATHS /usr/sbin /sbin)
  if(NOT MKFS_FAT_EXECUTABLE)
    missing_test_package(mkfs.fat dosfstools)
  endif()
  foreach(tool mcopy mattrib mdir mtype)
    string(TOUPPER ${tool} name)
    find_program(${name}_EXECUTABLE ${tool})
    if(NOT ${name}_EXECUTABLE)
      missing_test_package(${tool} mtools)
    endif()
  endforeach()
endif()
if(FERROLITH_WINDOWS)
  require_test_program(WINE_EXECUTABLE wine)
  find_program(WINESERVER_EXECUTABLE wineserver PATHS /usr/lib/wine)
  find_program(WINE64_LOADER wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
  if(NOT WINESERVER_EXECUTABLE OR NOT WINE64_LOADER)
    missing_test_package("Wine's 64-bit loader" wine64)
  endif()
  # Without its preloader the loader cannot keep the addresses a Windows
  # process needs (its shared user data at 0x7ffe0000) from the C library's
  # heap, which Linux places anywhere in the gigabyte above the loader: now
  # and then a start ends with status 1 before it has done anything.
  find_program(WINE64_PRELOADER wine64-preloader PATHS /usr/lib/wine NO_DEFAULT_PATH)
  if(NOT WINE64_PRELOADER)
    missing_test_package("Wine's 64-bit preloader" wine64-preloader)
  endif()
endif()

# The sanitizer and fuzz builds use the clang on PATH; its runtimes come in
# a package numbered by its major version. One program linked with every
# runtime those builds use shows they are there; the check is made again
# only when the compiler changes.
require_test_program(CLANGXX clang++)
execute_process(COMMAND ${CLANGXX} -dumpversion OUTPUT_VARIABLE clang_version
  OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX MATCH "^[0-9]+" CLANG_MAJOR "${clang_version}")
if(NOT CLANG_RUNTIMES_CHECKED STREQUAL "${CLANGXX} ${clang_version}")
  set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/clang_runtimes)
  file(WRITE ${probe}.cpp
    "extern \"C\" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n")
  execute_process(COMMAND ${CLANGXX} -fsanitize=fuzzer,address,undefined ${probe}.cpp -o ${probe}
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(STATUS "${CLANGXX} -fsanitize=fuzzer,address,undefined:\n${errors}")
    missing_test_package("clang ${clang_version}'s sanitizer runtime" "libclang-rt-{clang}-dev")
  endif()
  set(CLANG_RUNTIMES_CHECKED "${CLANGXX} ${clang_version}" CACHE INTERNAL "")
endif()

# What this build leaves out of the tests on purpose, one line each in
# tests/left-out.txt, which bash tests/run reports at its end.
set(TESTS_LEFT_OUT "")
if(NOT FERROLITH_WINDOWS)
  string(APPEND TESTS_LEFT_OUT "the Windows launcher and all Wine tests (FERROLITH_WINDOWS=OFF)\n")
endif()
if(NOT FERROLITH_DOS)
  string(APPEND TESTS_LEFT_OUT "the DOS launcher and all DOSBox tests (FERROLITH_DOS=OFF)\n")
elseif(NOT FERROLITH_DOS_TESTS)
  string(APPEND TESTS_LEFT_OUT "the DOSBox tests (FERROLITH_DOS_TESTS=OFF)\n")
endif()
foreach(arch arm64 riscv64)
  string(TOUPPER ${arch} upper)
  if(NOT FERROLITH_LINUX_${upper})
    string(APPEND TESTS_LEFT_OUT "the Linux ${arch} launcher and all its tests (FERROLITH_LINUX_${upper}=OFF)\n")
  endif()
endforeach()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/left-out.txt "${TESTS_LEFT_OUT}")
if(TESTS_LEFT_OUT)
  message(STATUS "Left out of the tests: ${TESTS_LEFT_OUT}")
endif()
