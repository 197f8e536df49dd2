// The reader's helpers on POSIX: CLEAR.COM clears the screen, THICK.COM and
// NORMAL.COM turn the heavy (bold) look on and off, AMB2.COM, the font
// loader, has no font to load in a terminal and does nothing. Each writes
// HELPER_SEQUENCE to a terminal on standard output, and nothing where the
// output is plain text.
#include <unistd.h>

#include "issue/programs/posix/plain.h"

#ifndef HELPER_SEQUENCE
#error "HELPER_SEQUENCE is what this helper sends to the terminal"
#endif

int main() {
  static const char sequence[] = HELPER_SEQUENCE;
  if (sizeof sequence > 1 && !PlainOutput()) {
    if (write(STDOUT_FILENO, sequence, sizeof sequence - 1) < 0) return 1;
  }
  return 0;
}
