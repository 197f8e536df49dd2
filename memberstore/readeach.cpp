// The launcher file read afresh by every extraction: opened, its header
// read and closed again within each ExtractMember call, the members copied
// through 1024 bytes. DOS reads it so, where a small buffer leaves the
// started programs their memory.
#include "memberstore/filereading.h"
#include "memberstore/memberstore.h"

uint8_t CopyBuffer[1024];
const int32_t CopyBufferSize = sizeof CopyBuffer;

bool LauncherFileToOpen() { return true; }

bool LauncherFileToClose() { return true; }

void EndExtraction() {}
