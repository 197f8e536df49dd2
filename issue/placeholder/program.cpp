// A stand-in for a carried program: says which one it is and ends.
#include <unistd.h>

int main() {
  static const char line[] = MEMBER_NAME " ran\n";
  return write(STDOUT_FILENO, line, sizeof line - 1) < 0;
}
