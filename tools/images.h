// The launcher images this build of ferrolith carries (one per launcher
// target the build makes), written into images.cpp at build time.
#ifndef TOOLS_IMAGES_H
#define TOOLS_IMAGES_H

#include <vector>

#include "tools/launcherfile.h"

namespace ferrolith {

// Every carried image, the host's own (posix) first.
const std::vector<LauncherImage>& EmbeddedImages();

}  // namespace ferrolith

#endif
