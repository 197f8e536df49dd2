// The pictures in a ferrolith built without libpng: refused with what to
// install.
#include <string>

#include "tools/launcherfile.h"
#include "tools/kit.h"

namespace ferrolith {

namespace {

const char Missing[] =
    "this ferrolith was built without libpng (install libpng-dev and build it again) and reads or "
    "writes no PNG";

}  // namespace

std::string PictureFromPng(const std::string&, const std::string& shown, const PictureOptions&, std::ostream*) {
  throw ToolError(shown, Missing);
}

std::string PngFromPicture(const uint8_t*, size_t, const std::string& shown) { throw ToolError(shown, Missing); }

}  // namespace ferrolith
