// Starting a carried program and waiting for it, on DOS: the memory block
// shrunk to what the launcher keeps, then EXEC through the run-time.
#include "platform/dos/names.h"
#include "platform/platform.h"
#include "runtime/dos/dos.h"

namespace {

enum : int32_t { NameSize = 128 };

char ProgramName[NameSize];

}  // namespace

int32_t ProgramRun(const uint8_t* name, int32_t length) {
  int32_t error = CopyDosName(name, length, ProgramName, NameSize);
  if (error != 0) return error;
  // Keep the prefix, the image, the static data and the stack, and give the
  // rest of the block back, the member store's data with it (tiny.ld): the
  // members are all written before the first start, and nothing uses that
  // data again.
  Check(DosResizeBlock(Offset(DosKeptParagraphs)));
  // The console writes through the BIOS as it goes and holds nothing back,
  // so there is nothing to flush before the program starts.
  return DosExec(ProgramName);
}

// DOS passes Ctrl-C to the program that runs; nothing asks the launcher to
// end meanwhile.
bool ProgramStopRequested() { return false; }

// Nothing was set up for the programs' runs.
void ProgramsDone() {}
