// The failure line's wording, apart from the platform's calls, so that the
// host tool quotes the launcher's own words by linking it.
#include "platform/common.h"

int32_t FormatFailureLine(char* line, uint32_t error, uint16_t segment, uint16_t offset) {
  char* out = line;
  for (const char* head = FailureLineHead; *head;) *out++ = *head++;
  // A number above 999 is written whole: cut to three digits it would name
  // another error.
  int digits = 3;
  for (uint32_t rest = error / 1000; rest != 0; rest /= 10) digits++;
  for (int i = digits - 1; i >= 0; i--) {
    out[i] = static_cast<char>('0' + error % 10);
    error /= 10;
  }
  out += digits;
  // The place fills the zeros of the tail, four hexadecimal digits each.
  const char* tail = FailureLineTail;
  uint32_t place = static_cast<uint32_t>(segment) << 16 | offset;
  for (int i = 0; tail[i] != 0; i++) {
    char c = tail[i];
    if (c == '0') {
      c = "0123456789ABCDEF"[place >> 28];
      place <<= 4;
    }
    *out++ = c;
  }
  return static_cast<int32_t>(out - line);
}
