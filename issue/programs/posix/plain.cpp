#include "issue/programs/posix/plain.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

bool PlainOutput() {
  if (!isatty(STDOUT_FILENO)) return true;
  const char* noColour = getenv("NO_COLOR");
  if (noColour != nullptr && noColour[0] != '\0') return true;
  const char* term = getenv("TERM");
  return term != nullptr && strcmp(term, "dumb") == 0;
}
