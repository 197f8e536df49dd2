// The base of the launcher image being built: where it reads its data file.
// Each image links one definition: defaultbase.cpp (the default: DOS,
// Windows, the lean Linux images) or portablebase.cpp (the portable POSIX
// image); the tests of an image link the one it links.
#ifndef LAUNCHER_BASE_H
#define LAUNCHER_BASE_H

#include <stdint.h>

extern const int32_t ImageDataFileBase;

#endif
