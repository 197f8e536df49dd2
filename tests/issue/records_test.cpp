// The R7.BIN builder: how lines wrap into records, and the records' layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "issue/tools/records.h"

namespace {

struct WrapCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

const std::string Word9 = "abcdefgh ";  // eight letters and a blank

class WrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, MakesTheseLines) { EXPECT_EQ(records::Wrap(GetParam().text), GetParam().lines); }

INSTANTIATE_TEST_SUITE_P(
    Cases, WrapTest,
    ::testing::Values(
        WrapCase{"Short", "hello\nworld\n", {"hello", "world"}},
        WrapCase{"NoFinalLineEnd", "one\ntwo", {"one", "two"}},
        WrapCase{"CrLf", "one\r\ntwo\r\n", {"one", "two"}},
        WrapCase{"EmptyLinesStay", "a\n\n\nb\n", {"a", "", "", "b"}},
        WrapCase{"BlankLineIsEmpty", "   \n", {""}}, WrapCase{"TrailingBlanksGo", "text   \n", {"text"}},
        WrapCase{"Exactly77Fits", std::string(77, 'x') + "\n", {std::string(77, 'x')}},
        // 8 words of 9 fill 72 columns; the ninth word ends at 80, past 77.
        WrapCase{"BreaksBetweenWords", Repeat(Word9, 9), {Repeat(Word9, 7) + "abcdefgh", "abcdefgh"}},
        // A blank right after column 77 is a break without cutting a word.
        WrapCase{"BreakJustAfterTheLimit", std::string(77, 'a') + " b", {std::string(77, 'a'), "b"}},
        WrapCase{"BlanksAtTheBreakGo",
                 std::string(70, 'a') + "      " + std::string(10, 'b'),
                 {std::string(70, 'a'), std::string(10, 'b')}},
        WrapCase{"LongWordIsCut", std::string(100, 'w'), {std::string(77, 'w'), std::string(23, 'w')}},
        WrapCase{"ContinuationKeepsIndent",
                 "    " + Repeat(Word9, 9),
                 {"    " + Repeat(Word9, 7) + "abcdefgh", "    abcdefgh"}},
        WrapCase{
            "ListItemHangs", "- " + Repeat(Word9, 9), {"- " + Repeat(Word9, 7) + "abcdefgh", "  abcdefgh"}},
        WrapCase{"TabsToEight", "a\tb\n\tc\n", {"a       b", "        c"}},
        // A line of many long words makes as many records as it needs, and
        // every record holds text.
        WrapCase{"ManyRecords",
                 Repeat(std::string(76, 'z') + " ", 3),
                 {std::string(76, 'z'), std::string(76, 'z'), std::string(76, 'z')}}),
    [](const ::testing::TestParamInfo<WrapCase>& test) { return test.param.name; });

TEST(RecordsTest, EveryWrappedLineFits) {
  std::string text;
  for (int i = 0; i < 50; i++)
    text += std::string(static_cast<size_t>(i % 7), ' ') + Repeat("word ", i * 3) + "\n";
  for (const std::string& line : records::Wrap(text)) EXPECT_LE(line.size(), 77u) << line;
}

TEST(RecordsTest, LaysOutCountedStringsIn760Records) {
  std::vector<uint8_t> out;
  std::string error;
  ASSERT_TRUE(records::Build({"ab", "", std::string(77, 'x')}, &out, &error)) << error;
  ASSERT_EQ(out.size(), 760u * 78u);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[1], 'a');
  EXPECT_EQ(out[2], 'b');
  for (int i = 3; i < 78; i++) EXPECT_EQ(out[i], 0) << "byte " << i << " after the text";
  for (int i = 78; i < 2 * 78; i++) EXPECT_EQ(out[i], 0) << "empty record, byte " << i;
  EXPECT_EQ(out[2 * 78], 77);
  EXPECT_EQ(out[2 * 78 + 77], 'x');
  for (size_t i = 3 * 78; i < out.size(); i++) ASSERT_EQ(out[i], 0) << "byte " << i << " past the text";
}

TEST(RecordsTest, TakesExactly760Lines) {
  std::vector<uint8_t> out;
  std::string error;
  std::vector<std::string> lines(760, "l");
  ASSERT_TRUE(records::Build(lines, &out, &error)) << error;
  EXPECT_EQ(out[759 * 78], 1);
  lines.push_back("one too many");
  EXPECT_FALSE(records::Build(lines, &out, &error));
  EXPECT_EQ(error, "the text makes 761 lines; R7.BIN holds 760");
}

TEST(RecordsTest, RefusesALineLongerThanARecord) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(records::Build({"fine", std::string(78, 'x')}, &out, &error));
  EXPECT_EQ(error, "line 2 is longer than 77 characters");
}

}  // namespace
