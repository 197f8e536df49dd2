// Process entry and exit, the failure line and the command line of the DOS
// launcher. Only what real-mode DOS 3 and later offer lives here.
#include "platform/common.h"
#include "platform/platform.h"
#include "runtime/dos/dos.h"

namespace {

// The command tail in the program segment prefix: a length byte at 80h and
// up to 127 characters after it, ended by CR.
enum : uint16_t { CommandTailLength = 0x80, CommandTail = 0x81, CommandTailCapacity = 127 };

// Places in the failure line count from the program's first segment, the
// one that holds its program segment prefix.
uint16_t FirstSegment;

[[noreturn]] void Fail(int32_t error, uint16_t segment, uint16_t offset) {
  char line[FailureLineCapacity];
  int32_t length = FormatFailureLine(line, static_cast<uint32_t>(error), segment, offset);
  // Standard output through DOS, so the line follows a redirection; a
  // failure to write it changes nothing now.
  uint16_t written;
  (void)DosWrite(StandardOutput, line, static_cast<uint16_t>(length), &written);
  DosExit(static_cast<uint8_t>(error));
}

}  // namespace

void DosEntry() {
  FirstSegment = ProgramSegment();
  LauncherMain();
  ProcessExit(0);
}

__attribute__((noinline)) void Check(int32_t error) {
  if (error == 0) return;
  // The code runs in one segment, so the caller's segment is CS and its
  // offset the return address.
  uint16_t offset = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
  Fail(error, static_cast<uint16_t>(ProgramSegment() - FirstSegment), offset);
}

void ProcessExit(int32_t status) { DosExit(static_cast<uint8_t>(status)); }

void WalkCommandTail(TailWalk* walk) {
  int32_t length = PeekByte(FirstSegment, CommandTailLength);
  if (length > CommandTailCapacity) length = CommandTailCapacity;
  for (int32_t i = 0; i < length; i++) {
    TailWalkByte(walk, PeekByte(FirstSegment, static_cast<uint16_t>(CommandTail + i)));
  }
}
