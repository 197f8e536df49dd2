// How the member store reaches the launcher file: the port's way of reading
// it, one source per way, which the target's source list picks. Read afresh
// (readeach.cpp), the file is opened for every extraction and the members
// copied through 1024 bytes; read once (readonce.cpp), it is opened at the
// first extraction and kept, its header with it, until the extractions
// end, and the members copied in large pieces. The member store's own code
// (memberstore.cpp) is the same for both.
#ifndef MEMBERSTORE_FILEREADING_H
#define MEMBERSTORE_FILEREADING_H

#include <stdint.h>

#include "platform/platform.h"

// The launcher file while it is open (memberstore.cpp).
extern FileHandle LauncherFileHandle;

// The transfer buffer of the member copy and its size, the largest piece
// read at once.
extern uint8_t CopyBuffer[];
extern const int32_t CopyBufferSize;

// At the start of an ExtractMember call: whether the launcher file is to
// be opened and its header read now.
bool LauncherFileToOpen();
// At the end of an ExtractMember call: whether the launcher file is to be
// closed now.
bool LauncherFileToClose();

#endif
