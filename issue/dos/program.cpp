// A stand-in for a carried DOS program: says which one it is on standard
// output and ends.
#include "platform/dos/dos.h"

void DosEntry() {
  static const char line[] = MEMBER_NAME " ran\r\n";
  DosRegisters r = {0x4000, 1, sizeof line - 1, Offset(line), 0, 0};
  DosExit(Int21(&r) ? 1 : 0);
}
