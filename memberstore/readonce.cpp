// The launcher file read once: opened and its header read by the first
// extraction, kept open for the next ones and closed when the extractions
// end, before any program starts; the members copied in pieces large
// enough that most take one read and one write. POSIX and Windows read it
// so.
#include "memberstore/filereading.h"
#include "memberstore/memberstore.h"

uint8_t CopyBuffer[128 * 1024];
const int32_t CopyBufferSize = sizeof CopyBuffer;

namespace {

// Whether the launcher file is open, its header read.
bool LauncherFileOpen;

}  // namespace

bool LauncherFileToOpen() {
  if (LauncherFileOpen) return false;
  LauncherFileOpen = true;
  return true;
}

bool LauncherFileToClose() { return false; }

void EndExtraction() {
  if (!LauncherFileOpen) return;
  LauncherFileOpen = false;
  Check(FileClose(LauncherFileHandle));
}
