// The base of the lean Linux riscv64 image, which is too long for the
// default.
#include "launcher/base.h"
#include "memberstore/datafile.h"

extern const int32_t ImageDataFileBase = Riscv64DataFileBase;
