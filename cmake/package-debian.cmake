# Run by CPack on its staging tree before it makes the Debian package:
# compresses the man pages, as Debian's policy asks, and adds the
# changelog a native package carries. gzip -9n keeps no name or time stamp
# in the file; the changelog is dated by SOURCE_DATE_EPOCH when it is set.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(changelog "${root}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${CPACK_PACKAGE_NAME}/changelog")
file(WRITE ${changelog}
  "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
  "  * ${CPACK_PACKAGE_NAME} ${CPACK_PACKAGE_VERSION}, built from the project's sources; their\n"
  "    history is the project's version control log.\n\n"
  " -- ${CPACK_PACKAGE_CONTACT}  ${date}\n")
file(GLOB_RECURSE pages "${root}/*.[1-9]")
list(FILTER pages INCLUDE REGEX "/man/man[1-9]/[^/]+$")
foreach(file ${pages} ${changelog})
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endforeach()
