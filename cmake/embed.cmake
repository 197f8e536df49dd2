# Writes the C++ source of the files ferrolith carries: the launcher images,
# and the sample issue's members.
#   cmake -DOUT=<file.cpp> -DCOUNT=<n> -DIMAGE_0=<target|file|field> ... -P embed.cmake
# Each file becomes a byte array; the table's rows are {"target", field,
# bytes, size, more...}, the field (a member's name) quoted unless it is a
# number, or with RAW_FIELD written as it stands (an image's base, a name
# from memberstore/datafile.h), and the entry's further fields (an image's
# properties) written as they stand after the size. HEADER, TYPE and FUNCTION name the table's header, row
# type and function (by default tools/images.h, LauncherImage,
# EmbeddedImages). The file is replaced only when its text changes, so an
# unchanged image does not rebuild the tool.
#
# Included by the build, it gives embed_files() instead, which adds the
# command that runs this script.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  # embed_files(SOURCE [RAW_FIELD] [HEADER h TYPE t FUNCTION f] COMMENT text
  #             ENTRIES target|file|field... DEPENDS targets...)
  # writes SOURCE at build time from the entries' files, again whenever one
  # of them or a target in DEPENDS changes.
  function(embed_files source)
    cmake_parse_arguments(PARSE_ARGV 1 EMBED "RAW_FIELD" "HEADER;TYPE;FUNCTION;COMMENT" "ENTRIES;DEPENDS")
    set(arguments)
    set(files)
    set(index 0)
    foreach(entry ${EMBED_ENTRIES})
      list(APPEND arguments "-DIMAGE_${index}=${entry}")
      string(REPLACE "|" ";" fields "${entry}")
      list(GET fields 1 file)
      list(APPEND files ${file})
      math(EXPR index "${index} + 1")
    endforeach()
    if(EMBED_RAW_FIELD)
      list(APPEND arguments -DRAW_FIELD=ON)
    endif()
    if(EMBED_HEADER)
      list(APPEND arguments -DHEADER=${EMBED_HEADER} -DTYPE=${EMBED_TYPE} -DFUNCTION=${EMBED_FUNCTION})
    endif()
    add_custom_command(OUTPUT ${source}
      COMMAND ${CMAKE_COMMAND} -DOUT=${source} -DCOUNT=${index} ${arguments}
              -P ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
      # The targets for their order, the files so that a new file is
      # embedded again whatever kind of target makes it.
      DEPENDS ${EMBED_DEPENDS} ${files} ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
      COMMENT "${EMBED_COMMENT}" VERBATIM)
  endfunction()
  return()
endif()
if(NOT HEADER)
  set(HEADER tools/images.h)
  set(TYPE LauncherImage)
  set(FUNCTION EmbeddedImages)
endif()
set(arrays "")
set(rows "")
math(EXPR last "${COUNT} - 1")
foreach(i RANGE ${last})
  string(REPLACE "|" ";" image "${IMAGE_${i}}")
  list(GET image 0 name)
  list(GET image 1 file)
  list(GET image 2 base)
  set(more "")
  list(LENGTH image fields)
  if(fields GREATER 3)
    list(SUBLIST image 3 -1 more)
    list(TRANSFORM more PREPEND ", ")
    list(JOIN more "" more)
  endif()
  if(NOT RAW_FIELD AND NOT base MATCHES "^[0-9]+$")
    set(base "\"${base}\"")
  endif()
  # A file named by several rows is embedded once.
  string(MAKE_C_IDENTIFIER "${file}" key)
  if(NOT DEFINED array_${key})
    set(array_${key} Image${i})
    file(READ ${file} hex HEX)
    string(LENGTH "${hex}" digits)
    if(digits EQUAL 0)
      message(FATAL_ERROR "${file} is empty")
    endif()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    # Lines of 16 bytes keep the source readable by an editor.
    string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
    string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
    string(APPEND arrays "// ${name}: ${file}\nconst uint8_t Image${i}[] = {\n    ${bytes}\n};\n\n")
  endif()
  string(APPEND rows "    {\"${name}\", ${base}, ${array_${key}}, sizeof ${array_${key}}${more}},\n")
endforeach()
file(WRITE ${OUT}.new
  "// Written by cmake/embed.cmake from the files of this build that ferrolith carries.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace ferrolith {\n\nnamespace {\n\n${arrays}}  // namespace\n\n"
  "const std::vector<${TYPE}>& ${FUNCTION}() {\n"
  "  static const std::vector<${TYPE}> images = {\n${rows}  };\n"
  "  return images;\n}\n\n}  // namespace ferrolith\n")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
