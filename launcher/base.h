// The base of the launcher image being built: where it reads its data file.
// Each image links the one definition of its target's row
// (launcher/imagemark.cpp, written for the row by cmake/targets.cmake), with
// the image's mark; the tests of an image link the one it links.
#ifndef LAUNCHER_BASE_H
#define LAUNCHER_BASE_H

#include <stdint.h>

extern const int32_t ImageDataFileBase;

#endif
