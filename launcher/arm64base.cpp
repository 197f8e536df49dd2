// The base of the lean Linux arm64 image, which is too long for the default.
#include "launcher/base.h"
#include "memberstore/datafile.h"

extern const int32_t ImageDataFileBase = Arm64DataFileBase;
