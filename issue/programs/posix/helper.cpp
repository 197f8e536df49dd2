// The reader's helpers on POSIX: CLEAR.COM clears the screen, THICK.COM and
// NORMAL.COM turn the heavy (bold) look on and off, AMB2.COM, the font
// loader, has no font to load in a terminal and does nothing. Each writes
// its HELPER_SEQUENCE (helper.h) to a terminal on standard output, and
// nothing where the output is plain text.
#include "issue/programs/console.h"
#include "issue/programs/helper.h"

int32_t ProgramMain() {
  static const char sequence[] = HELPER_SEQUENCE;
  if (sizeof sequence > 1 && !ConsolePlain()) Out(sequence);
  return 0;
}
