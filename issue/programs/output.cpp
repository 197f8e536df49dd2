// What the consoles of the hosted programs write alike, on Out.
#include "issue/programs/console.h"

void OutNumber(int32_t value) {
  char digits[12];
  int32_t n = 0;
  uint32_t v = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  char text[13];
  int32_t at = 0;
  if (value < 0) text[at++] = '-';
  while (n > 0) text[at++] = digits[--n];
  text[at] = 0;
  Out(text);
}

void OutMoveTo(int32_t row, int32_t column) {
  Out("\x1b[");
  OutNumber(row + 1);
  Out(";");
  OutNumber(column + 1);
  Out("H");
}
