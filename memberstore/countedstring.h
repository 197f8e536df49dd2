// Counted strings: one length byte followed by a fixed number of character
// bytes, of which only the first `Length` count. Every name and text of the
// launcher and the data file is one. The record is plain so that it can be
// copied, passed by value and laid out in static storage without a
// constructor.
#ifndef MEMBERSTORE_COUNTEDSTRING_H
#define MEMBERSTORE_COUNTEDSTRING_H

#include <stdint.h>

template <int32_t Capacity>
struct CountedString {
  uint8_t Length;
  uint8_t Chars[Capacity];
};

// The longest counted string, as long as its length byte can count: every
// name, argument and line of text the launcher passes around is one.
enum : int32_t { CountedTextCapacity = 255 };
typedef CountedString<CountedTextCapacity> CountedText;

// Assigns `count` bytes; a longer value keeps its first `Capacity` bytes.
template <int32_t Capacity>
void AssignBytes(CountedString<Capacity>* target, const uint8_t* bytes, int32_t count) {
  if (count > Capacity) count = Capacity;
  if (count < 0) count = 0;
  for (int32_t i = 0; i < count; i++) target->Chars[i] = bytes[i];
  target->Length = static_cast<uint8_t>(count);
}

// The counted string of a zero-terminated literal, cut to `Capacity`.
template <int32_t Capacity>
constexpr CountedString<Capacity> FromText(const char* text) {
  CountedString<Capacity> result{};
  int32_t count = 0;
  while (count < Capacity && text[count] != 0) {
    result.Chars[count] = static_cast<uint8_t>(text[count]);
    count++;
  }
  result.Length = static_cast<uint8_t>(count);
  return result;
}

// The CountedText of a zero-terminated literal, cut to its capacity.
constexpr CountedText TextOf(const char* text) { return FromText<CountedTextCapacity>(text); }

// Equal when the lengths and the counted bytes are equal; case counts. A
// length byte beyond the capacity (only a damaged record has one) never
// compares equal, so no byte past the record is read.
template <int32_t CapacityA, int32_t CapacityB>
bool Equal(const CountedString<CapacityA>& a, const CountedString<CapacityB>& b) {
  if (a.Length != b.Length) return false;
  if (a.Length > CapacityA || b.Length > CapacityB) return false;
  for (int32_t i = 0; i < a.Length; i++) {
    if (a.Chars[i] != b.Chars[i]) return false;
  }
  return true;
}

#endif
