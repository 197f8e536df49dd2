// The launcher file read once: opened and its header read by the first
// extraction, kept open for the next ones and closed when the extractions
// end, before any program starts; the members copied in pieces large
// enough that most take one read and one write. POSIX and Windows read it
// so.
#include "memberstore/archive.h"
#include "memberstore/memberstore.h"

uint8_t CopyBuffer[128 * 1024];
const int32_t CopyBufferSize = sizeof CopyBuffer;

namespace {

// Whether the launcher file is open, its header read.
bool ArchiveOpen;

}  // namespace

bool ArchiveToOpen() {
  if (ArchiveOpen) return false;
  ArchiveOpen = true;
  return true;
}

bool ArchiveToClose() { return false; }

void EndExtraction() {
  if (!ArchiveOpen) return;
  ArchiveOpen = false;
  Check(FileClose(ArchiveHandle));
}
