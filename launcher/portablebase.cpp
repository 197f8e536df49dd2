// The base of the portable POSIX image, which is too long for the default.
#include "launcher/base.h"
#include "memberstore/datafile.h"

extern const int32_t ImageDataFileBase = PortableDataFileBase;
