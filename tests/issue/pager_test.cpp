// The reader's paging: which records each page shows after each key, and
// the title and status lines, read back from a fake screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "issue/programs/pager.h"

namespace {

constexpr int Columns = 80;
constexpr int Rows = 10;  // a title line, 8 lines of text, a status line

// A text of `lines` records, "line 1" to "line N", the rest empty.
struct Text {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(RecordCount * RecordSize, 0);
  explicit Text(int lines) {
    for (int i = 0; i < lines; i++) Set(i, "line " + std::to_string(i + 1));
  }
  void Set(int index, const std::string& s) {
    uint8_t* r = bytes.data() + index * RecordSize;
    r[0] = static_cast<uint8_t>(s.size());
    for (size_t k = 0; k < s.size(); k++) r[1 + k] = static_cast<uint8_t>(s[k]);
  }
  RecordSource Source() { return RecordSource{Record, this}; }
  static const uint8_t* Record(void* context, int32_t index) {
    return static_cast<Text*>(context)->bytes.data() + index * RecordSize;
  }
};

struct FakeScreen {
  std::vector<uint8_t> cells = std::vector<uint8_t>(Columns * Rows * 2, 0xEE);
  Screen Get() { return Screen{cells.data(), Columns, Rows}; }
  std::string Row(int row) const {
    std::string s;
    for (int x = 0; x < Columns; x++) s += static_cast<char>(cells[(row * Columns + x) * 2]);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  uint8_t Attribute(int row, int x) const { return cells[(row * Columns + x) * 2 + 1]; }
};

struct KeyCase {
  const char* name;
  int lines;
  std::vector<PagerKey> keys;
  PagerAction lastAction;
  int top;               // the first record shown, from 0
  const char* status;    // the status line up to its key list
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class PagerKeysTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PagerKeysTest, ShowsTheseRecords) {
  const KeyCase& c = GetParam();
  Text text(c.lines);
  Pager pager = PagerStart(UsedLines(text.Source()), Rows);
  PagerAction action = ActionNone;
  for (PagerKey key : c.keys) action = PagerApply(&pager, key);
  EXPECT_EQ(action, c.lastAction);
  EXPECT_EQ(pager.Top, c.top);

  FakeScreen screen;
  DrawPage(&pager, text.Source(), screen.Get());
  for (int row = 1; row < Rows - 1; row++) {
    int index = c.top + row - 1;
    std::string expected = index < c.lines ? "line " + std::to_string(index + 1) : "";
    EXPECT_EQ(screen.Row(row), expected) << "row " << row;
    EXPECT_EQ(screen.Attribute(row, 0), AttributeText);
  }
  std::string status = screen.Row(Rows - 1);
  EXPECT_EQ(status.substr(0, status.find("   arrows")), c.status);
  EXPECT_EQ(screen.Attribute(Rows - 1, 79), AttributeStatus);
}

using K = PagerKey;
INSTANTIATE_TEST_SUITE_P(
    Cases, PagerKeysTest,
    ::testing::Values(
        KeyCase{"Start", 30, {}, ActionNone, 0, " page 1 of 4   lines 1-8 of 30"},
        KeyCase{"Down", 30, {K::KeyDown}, ActionRedraw, 1, " page 2 of 4   lines 2-9 of 30"},
        KeyCase{"UpAtTheTop", 30, {K::KeyUp}, ActionNone, 0, " page 1 of 4   lines 1-8 of 30"},
        KeyCase{"DownThenUp", 30, {K::KeyDown, K::KeyDown, K::KeyUp}, ActionRedraw, 1,
                " page 2 of 4   lines 2-9 of 30"},
        KeyCase{"PageDown", 30, {K::KeyPageDown}, ActionRedraw, 8, " page 2 of 4   lines 9-16 of 30"},
        KeyCase{"PageDownStopsAtTheLastFullPage", 30,
                {K::KeyPageDown, K::KeyPageDown, K::KeyPageDown, K::KeyPageDown}, ActionNone, 22,
                " page 4 of 4   lines 23-30 of 30"},
        KeyCase{"End", 30, {K::KeyEnd}, ActionRedraw, 22, " page 4 of 4   lines 23-30 of 30"},
        KeyCase{"DownAtTheEnd", 30, {K::KeyEnd, K::KeyDown}, ActionNone, 22,
                " page 4 of 4   lines 23-30 of 30"},
        KeyCase{"PageUpFromTheEnd", 30, {K::KeyEnd, K::KeyPageUp}, ActionRedraw, 14,
                " page 3 of 4   lines 15-22 of 30"},
        KeyCase{"PageUpStopsAtTheTop", 30, {K::KeyDown, K::KeyDown, K::KeyPageUp}, ActionRedraw, 0,
                " page 1 of 4   lines 1-8 of 30"},
        KeyCase{"Home", 30, {K::KeyEnd, K::KeyHome}, ActionRedraw, 0, " page 1 of 4   lines 1-8 of 30"},
        KeyCase{"ExactPages", 16, {K::KeyPageDown}, ActionRedraw, 8, " page 2 of 2   lines 9-16 of 16"},
        KeyCase{"ShortTextStays", 5, {K::KeyPageDown, K::KeyEnd, K::KeyDown}, ActionNone, 0,
                " page 1 of 1   lines 1-5 of 5"},
        KeyCase{"EmptyTextHasAPage", 0, {K::KeyEnd}, ActionNone, 0, " page 1 of 1   lines 1-1 of 1"},
        KeyCase{"AllRecords", RecordCount, {K::KeyEnd}, ActionRedraw, RecordCount - 8,
                " page 95 of 95   lines 753-760 of 760"},
        KeyCase{"OtherKeysDoNothing", 30, {K::KeyDown, K::KeyOther}, ActionNone, 1,
                " page 2 of 4   lines 2-9 of 30"},
        KeyCase{"Quit", 30, {K::KeyDown, K::KeyQuit}, ActionQuit, 1, " page 2 of 4   lines 2-9 of 30"},
        KeyCase{"Note", 30, {K::KeyNote}, ActionNote, 0, " page 1 of 4   lines 1-8 of 30"},
        KeyCase{"Heavy", 30, {K::KeyHeavy}, ActionHeavy, 0, " page 1 of 4   lines 1-8 of 30"}),
    [](const ::testing::TestParamInfo<KeyCase>& test) { return test.param.name; });

TEST(PagerTest, TextEndsAtItsLastNonEmptyRecord) {
  Text text(0);
  text.Set(3, "four");
  text.Set(40, "forty-one");
  EXPECT_EQ(UsedLines(text.Source()), 41);
  Pager pager = PagerStart(UsedLines(text.Source()), Rows);
  PagerApply(&pager, KeyEnd);
  FakeScreen screen;
  DrawPage(&pager, text.Source(), screen.Get());
  EXPECT_EQ(screen.Row(Rows - 2), "forty-one");
}

TEST(PagerTest, TitleAndDamagedRecords) {
  Text text(3);
  // A length byte past the record's 77 characters shows no more than 77.
  text.bytes[RecordSize * 1] = 200;
  for (int k = 1; k < RecordSize; k++) text.bytes[RecordSize + k] = 'd';
  text.bytes[RecordSize * 2] = 'n';  // the next record's length byte
  Pager pager = PagerStart(3, Rows);
  FakeScreen screen;
  DrawPage(&pager, text.Source(), screen.Get());
  EXPECT_EQ(screen.Row(0), " tolvreen: the sample issue" + std::string(32, ' ') + "F1 the author's note");
  EXPECT_EQ(screen.Attribute(0, 0), AttributeTitle);
  EXPECT_EQ(screen.Row(2), std::string(77, 'd'));
}

TEST(PagerTest, NoteLinesSplitAtCrLf) {
  const std::string note = "first line\r\nsecond\r\n\r\nfourth";
  FakeScreen screen;
  DrawNote(reinterpret_cast<const uint8_t*>(note.data()), static_cast<int32_t>(note.size()), screen.Get());
  EXPECT_EQ(screen.Row(0), " the author's note");
  EXPECT_EQ(screen.Row(1), "first line");
  EXPECT_EQ(screen.Row(2), "second");
  EXPECT_EQ(screen.Row(3), "");
  EXPECT_EQ(screen.Row(4), "fourth");
  EXPECT_EQ(screen.Row(5), "");
  EXPECT_EQ(screen.Row(Rows - 1), " any key goes back to the issue");
}

}  // namespace
