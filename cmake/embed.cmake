# Writes the C++ source of the launcher images ferrolith carries.
#   cmake -DOUT=<file.cpp> -DCOUNT=<n> -DIMAGE_0=<name|file|base> ... -P embed.cmake
# Each image becomes a byte array; the table names its target and base.
# The file is replaced only when its text changes, so an unchanged image
# does not rebuild the tool.
set(arrays "")
set(rows "")
math(EXPR last "${COUNT} - 1")
foreach(i RANGE ${last})
  string(REPLACE "|" ";" image "${IMAGE_${i}}")
  list(GET image 0 name)
  list(GET image 1 file)
  list(GET image 2 base)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" digits)
  if(digits EQUAL 0)
    message(FATAL_ERROR "launcher image ${file} is empty")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Lines of 16 bytes keep the source readable by an editor.
  string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "// ${name}: ${file}\nconst uint8_t Image${i}[] = {\n    ${bytes}\n};\n\n")
  string(APPEND rows "    {\"${name}\", ${base}, Image${i}, sizeof Image${i}},\n")
endforeach()
file(WRITE ${OUT}.new
  "// Written by cmake/embed.cmake from the launcher images of this build.\n"
  "#include \"tools/images.h\"\n\n"
  "namespace ferrolith {\n\nnamespace {\n\n${arrays}}  // namespace\n\n"
  "const std::vector<LauncherImage>& EmbeddedImages() {\n"
  "  static const std::vector<LauncherImage> images = {\n${rows}  };\n"
  "  return images;\n}\n\n}  // namespace ferrolith\n")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
