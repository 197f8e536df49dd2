// Upper-casing and the split at the first dot.
#include "memberstore/membername.h"

uint8_t UpperCaseLetter(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

CountedText UpperCaseName(CountedText s) {
  for (int32_t i = 0; i < s.Length; i++) s.Chars[i] = UpperCaseLetter(s.Chars[i]);
  return s;
}

int32_t FirstDot(const uint8_t* chars, int32_t length) {
  for (int32_t i = 0; i < length; i++) {
    if (chars[i] == '.') return i;
  }
  return -1;
}

void SplitRequest(const CountedText& name, CountedString<NameCapacity>* stem,
                  CountedString<ExtCapacity>* ext) {
  int32_t dot = FirstDot(name.Chars, name.Length);
  AssignBytes(stem, name.Chars, dot < 0 ? 0 : dot);
  // dot + 1 first: without a dot, Chars + dot would point before the array.
  AssignBytes(ext, name.Chars + (dot + 1), name.Length - (dot + 1));
}
