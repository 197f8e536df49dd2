# The Debian package of ferrolith: `cpack -G DEB` in a build writes
# ferrolith_VERSION_ARCH.deb with what `cmake --install` installs (the tool,
# its man page, its bash completion, README and the copyright file in
# Debian's machine-readable format), its dependencies worked out by
# dpkg-shlibdeps as Debian's own packages have theirs.
include(GNUInstallDirs)

# The version is the one `ferrolith --version` prints.
file(STRINGS ${CMAKE_SOURCE_DIR}/tools/ferrolith.cpp version_line REGEX "Version = \"ferrolith [0-9.]+\"")
string(REGEX MATCH "ferrolith ([0-9.]+)" version_line "${version_line}")
set(CPACK_PACKAGE_VERSION ${CMAKE_MATCH_1})

# Debian's copyright file: every file under the MIT licence, which Debian
# names Expat, its text from LICENSE.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" licence "${licence}")
string(REGEX REPLACE "\n+$" "" licence "${licence}")
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
set(copyright ${CMAKE_BINARY_DIR}/package/copyright)
file(WRITE ${copyright}.new
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ferrolith\n"
  "Upstream-Contact: ${FERROLITH_PACKAGE_MAINTAINER}\n"
  "\n"
  "Files: *\n"
  "Copyright: 2026 the tolvreen and ferrolith authors\n"
  "License: Expat\n"
  "Comment: The MIT licence.\n"
  "\n"
  "License: Expat\n"
  " ${licence}\n")
file(COPY_FILE ${copyright}.new ${copyright} ONLY_IF_DIFFERENT)
file(REMOVE ${copyright}.new)
install(FILES ${copyright} README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME ferrolith)
set(CPACK_PACKAGE_VENDOR "the tolvreen and ferrolith authors")
set(CPACK_PACKAGE_CONTACT "${FERROLITH_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ferrolith)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "make single-file disk magazine launchers for DOS, Windows and POSIX
ferrolith packs the members of a disk magazine issue (its programs,
pictures, text and the author's note) into one executable: a small
launcher with a data file appended, which writes the members into the
folder it runs in, starts the issue's programs one after another, removes
what it wrote and ends with its credits.
.
The tool carries the launchers for real-mode DOS, Windows and POSIX
systems, and a sample issue to start from. It lists, checks and extracts
existing launcher files, and makes an issue's text and pictures from
UTF-8 text and PNG files.")
# What a Debian package has that `cmake --install` does not: compressed
# man pages and a changelog.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package-debian.cmake)
include(CPack)
