// The base of every launcher image but the portable POSIX one.
#include "launcher/base.h"
#include "memberstore/datafile.h"

extern const int32_t ImageDataFileBase = DefaultDataFileBase;
