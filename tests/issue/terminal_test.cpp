// What the POSIX programs read from a terminal (issue/lib/terminal.h), on a
// scripted terminal with a clock of its own: the answer to the device
// attributes question among keys and other answers, and the keys that
// come before, with and after it.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "issue/lib/terminal.h"

namespace {

// Bytes that arrive at given times; waiting moves the clock.
struct Script {
  std::deque<std::pair<int64_t, uint8_t>> bytes;
  int64_t now = 0;
  // `text` arrives at `at` milliseconds, its bytes one after another.
  void At(int64_t at, const std::string& text) {
    for (char c : text) bytes.push_back({at, static_cast<uint8_t>(c)});
  }
  static int32_t Next(void* context, int32_t milliseconds) {
    Script* s = static_cast<Script*>(context);
    if (s->bytes.empty() || s->bytes.front().first > s->now + milliseconds) {
      s->now += milliseconds;
      return -1;
    }
    if (s->bytes.front().first > s->now) s->now = s->bytes.front().first;
    int32_t c = s->bytes.front().second;
    s->bytes.pop_front();
    return c;
  }
  static int64_t Now(void* context) { return static_cast<Script*>(context)->now; }
};

// The keys read until none comes for a second, the kept ones first, as
// the console reads them.
std::vector<PagerKey> Keys(TerminalInput input, TerminalKeys* kept) {
  std::vector<PagerKey> keys;
  for (int i = 0; i < 100; i++) {
    PagerKey key;
    if (kept->At < kept->Count) {
      if (TerminalKeptKey(input, kept, &key)) keys.push_back(key);
      continue;
    }
    int32_t c = input.Next(input.Context, 1000);
    if (c == -1) break;
    if (TerminalKey(input, kept, c, &key)) keys.push_back(key);
  }
  return keys;
}

struct AnswerCase {
  const char* name;
  std::vector<std::pair<int64_t, std::string>> script;  // what arrives when, after the question
  bool sixel;
  std::vector<PagerKey> keys;  // read after the wait
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class TerminalAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(TerminalAnswerTest, ReadsApart) {
  const AnswerCase& c = GetParam();
  Script script;
  for (const auto& piece : c.script) script.At(piece.first, piece.second);
  TerminalInput input = {Script::Next, Script::Now, &script};
  TerminalKeys kept = {};
  EXPECT_EQ(TerminalSixel(input, &kept), c.sixel);
  EXPECT_LE(script.now, AnswerMilliseconds + FollowMilliseconds) << "the wait is bounded";
  EXPECT_EQ(Keys(input, &kept), c.keys);
}

const PagerKey X = TypedKey('x');

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalAnswerTest,
    ::testing::Values(
        AnswerCase{"Sixel", {{10, "\x1b[?62;4;22c"}}, true, {}},
        AnswerCase{"NoSixel", {{10, "\x1b[?62;22c"}}, false, {}},
        AnswerCase{"NoAnswer", {}, false, {}},
        // A terminal that answers the secondary question first: that
        // answer is no key, and the primary one still counts.
        AnswerCase{"SecondaryBeforePrimary", {{10, "\x1b[>0;276;0c"}, {20, "\x1b[?62;4c"}}, true, {}},
        AnswerCase{"SecondaryAlone", {{10, "\x1b[>41;330;0c"}, {600, "x"}}, false, {X}},
        // Esc alone (nothing within the gap) and then a key, typed during
        // the wait: Esc stays Esc, not Alt and the key.
        AnswerCase{"EscThenAKeyDuringTheWait", {{10, "\x1b"}, {200, "x"}, {300, "\x1b[?62;4c"}}, true, {KeyQuit, X}},
        AnswerCase{"AltAndAKey", {{10, "\x1bx"}, {300, "\x1b[?62;c"}}, false, {KeyOther}},
        AnswerCase{"ArrowDuringTheWait", {{10, "\x1b[B"}, {20, "j"}, {30, "\x1b[?4c"}}, true, {KeyDown, TypedKey('j')}},
        // A private marker anywhere but first makes no answer, nor a key.
        AnswerCase{"MarkerInTheWrongPlace", {{10, "\x1b[62;?4c"}, {600, "x"}}, false, {X}},
        AnswerCase{"MarkerLast", {{10, "\x1b[4?c"}}, false, {}},
        AnswerCase{"AnotherMarker", {{10, "\x1b[=4c"}, {20, "\x1b[?4c"}}, true, {}},
        // Late: after the wait the answer is read and dropped, never a key.
        AnswerCase{"Late", {{700, "\x1b[?62;4c"}, {800, "x"}}, false, {X}},
        AnswerCase{"Broken", {{10, std::string("\x1b[?\xff\0zz", 7)}}, false, {}},
        AnswerCase{"HugeNumbers", {{10, "\x1b[?99999999999;4c"}}, true, {}},
        AnswerCase{"KeysBeforeIt", {{10, "ab"}, {20, "\x1b[?4c"}}, true, {TypedKey('a'), TypedKey('b')}}),
    [](const ::testing::TestParamInfo<AnswerCase>& test) { return test.param.name; });

// The keys themselves, and what no key is.
TEST(TerminalKeyTest, ReadsKeys) {
  struct {
    std::string bytes;
    std::vector<PagerKey> keys;
  } cases[] = {
      {"\x1b[A\x1b[B\x1bOA\x1bOB", {KeyUp, KeyDown, KeyUp, KeyDown}},
      {"\x1b[5~\x1b[6~\x1b[1~\x1b[4~\x1b[7~\x1b[8~\x1b[H\x1b[F",
       {KeyPageUp, KeyPageDown, KeyHome, KeyEnd, KeyHome, KeyEnd, KeyHome, KeyEnd}},
      {"\x1bOP\x1b[11~\x1b[[A\x1b[P", {KeyNote, KeyNote, KeyNote, KeyNote}},
      {"\x1b[99999999999~", {KeyOther}},
      {"\x1b[2;5R\x1b[0n\x1b[I\x1b[O\x1b[8;24;80t", {}},  // reports
      {"\x1b]11;rgb:ffff/ffff/ffff\x07x", {TypedKey('x')}},
      {"\x1bP1$r0m\x1b\\q", {TypedKey('q')}},
      {"\x1b]7;file://h/a\\b\x07x", {TypedKey('x')}},  // a backslash alone ends no string
      {"\x1b[?1;2c", {}},
      {"\xc3\xa9q", {KeyOther, TypedKey('q')}},
      {"\x01\x7f\x03\r", {TypedKey(127), TypedKey(3), TypedKey('\r')}},
  };
  for (const auto& c : cases) {
    Script script;
    script.At(0, c.bytes);
    TerminalInput input = {Script::Next, Script::Now, &script};
    TerminalKeys kept = {};
    EXPECT_EQ(Keys(input, &kept), c.keys) << c.bytes.substr(1);
  }
}

}  // namespace
