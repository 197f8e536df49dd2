// The launcher image's own base and mark: ImageDataFileBase (launcher/base.h),
// where the image reads its data file, and ImageMark, the record of
// memberstore/imagemark.h that says that base and the image's target to
// ferrolith. Each image compiles this file through the one the build writes
// from its row of the target table (cmake/targets.cmake), which defines
// IMAGE_DATA_FILE_BASE (a base of memberstore/datafile.h) and
// IMAGE_TARGET_NUMBER first.
#include "launcher/base.h"
#include "memberstore/datafile.h"
#include "memberstore/imagemark.h"

extern const int32_t ImageDataFileBase = IMAGE_DATA_FILE_BASE;

// The image never reads its mark: it is kept by the compiler (used) and by
// the link (-u ImageMark), and placed by the image's layout, through its
// section of its own, where the tool finds it before the data file. Aligned
// as its bytes are, so that no padding comes before it (the x86-64 ABI
// would align a 16-byte object to 16).
alignas(1) extern const ImageMarkBytes ImageMark __attribute__((used, section(".imagemark"))) =
    EncodeImageMark(IMAGE_DATA_FILE_BASE, IMAGE_TARGET_NUMBER);
