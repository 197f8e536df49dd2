// Upper-casing, the split at the first dot, and a request made of them.
#include "memberstore/membername.h"

namespace {

// Upper-cases `length` bytes from `from` into `to` (which may be `from`).
void UpperCaseBytes(uint8_t* to, const uint8_t* from, int32_t length) {
  for (int32_t i = 0; i < length; i++) to[i] = UpperCaseLetter(from[i]);
}

}  // namespace

uint8_t UpperCaseLetter(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

int32_t FirstDot(const uint8_t* chars, int32_t length) {
  for (int32_t i = 0; i < length; i++) {
    if (chars[i] == '.') return i;
  }
  return -1;
}

void MakeRequest(const CountedText& name, MemberRequest* request) {
  CountedText& upper = request->Upper;
  upper.Length = name.Length;
  UpperCaseBytes(upper.Chars, name.Chars, name.Length);
  int32_t dot = FirstDot(upper.Chars, upper.Length);
  AssignBytes(&request->Stem, upper.Chars, dot < 0 ? 0 : dot);
  // dot + 1 first: without a dot, Chars + dot would point before the array.
  AssignBytes(&request->Ext, upper.Chars + (dot + 1), upper.Length - (dot + 1));
}
