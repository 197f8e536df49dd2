// The platform's portable parts that every target links: the failure line
// and the walk over the command tail.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/common.h"
#include "platform/platform.h"

namespace {

struct FailureLineCase {
  uint32_t Error;
  uint16_t Segment, Offset;
  const char* Line;
};

TEST(FailureLine, HasThreeDigitsOrAsManyAsTheNumberNeeds) {
  const FailureLineCase cases[] = {
      {2, 0x0000, 0x1A2B, "Runtime error 002 at 0000:1A2B.\r\n"},
      {101, 0x0012, 0xFFFF, "Runtime error 101 at 0012:FFFF.\r\n"},
      {999, 0xABCD, 0x0000, "Runtime error 999 at ABCD:0000.\r\n"},
      // Above 999 the number stays whole instead of naming another error.
      {1000, 0x0001, 0x0100, "Runtime error 1000 at 0001:0100.\r\n"},
      {65537, 0x0000, 0x0000, "Runtime error 65537 at 0000:0000.\r\n"},
      {4294967295u, 0xFFFF, 0xFFFF, "Runtime error 4294967295 at FFFF:FFFF.\r\n"},
  };
  for (const FailureLineCase& c : cases) {
    SCOPED_TRACE(c.Error);
    char line[FailureLineCapacity + 8];
    std::fill(std::begin(line), std::end(line), '#');
    int32_t length = FormatFailureLine(line, c.Error, c.Segment, c.Offset);
    EXPECT_EQ(std::string(line, static_cast<size_t>(length)), c.Line);
    // Nothing is written past the line, and the longest one fits.
    EXPECT_LE(length, FailureLineCapacity);
    EXPECT_EQ(line[length], '#');
  }
}

struct TailCase {
  std::string Tail;
  int32_t Capacity;
  int32_t Count;
  std::string First;
};

TEST(TailWalk, ArgumentsAreRunsOfBytesAbove32) {
  const TailCase cases[] = {
      {"", 8, 0, ""},
      {" \t\r\n", 8, 0, ""},
      {"x", 8, 1, "x"},
      {"  first second\tthird ", 8, 3, "first"},
      {std::string("a\0b", 3), 8, 2, "a"},
      {"\001a\037b\040c", 8, 3, "a"},
      // 127 and the upper half are argument bytes like any other above 32.
      {"\x7f\x80\xff !", 8, 2, "\x7f\x80\xff"},
      {"/(C)", 8, 1, "/(C)"},
      // The first argument is cut to the capacity; the count is not.
      {"abcdef gh", 3, 2, "abc"},
      {"abc", 0, 1, ""},
  };
  for (const TailCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Tail));
    uint8_t first[16];
    TailWalk walk = TailWalkStart(c.Capacity > 0 ? first : nullptr, c.Capacity);
    for (char byte : c.Tail) TailWalkByte(&walk, static_cast<uint8_t>(byte));
    EXPECT_EQ(walk.Count, c.Count);
    std::string copied(reinterpret_cast<const char*>(first), static_cast<size_t>(walk.FirstLength));
    EXPECT_EQ(copied, c.First);
  }
}

}  // namespace
