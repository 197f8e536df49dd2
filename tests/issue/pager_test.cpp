// The reader's paging: which records each page shows after each key, and
// the title and status lines, read back from a fake screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "issue/lib/pager.h"

namespace {

constexpr int Columns = 80;
constexpr int Rows = 10;  // a title line, 8 lines of text, a status line

// A text of `lines` records, "line 1" to "line N", the rest empty.
struct Text {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(RecordCount * RecordSize, 0);
  RecordSource records = {Record, this};
  explicit Text(int lines) {
    for (int i = 0; i < lines; i++) Set(i, "line " + std::to_string(i + 1));
  }
  void Set(int index, const std::string& s) {
    uint8_t* r = bytes.data() + index * RecordSize;
    r[RecordLengthAt] = static_cast<uint8_t>(s.size());
    for (size_t k = 0; k < s.size(); k++) r[RecordTextAt + k] = static_cast<uint8_t>(s[k]);
  }
  RecordSource Source() { return records; }
  TextSource Lines() { return IssueText(&records); }
  static const uint8_t* Record(void* context, int32_t index) {
    return static_cast<Text*>(context)->bytes.data() + index * RecordSize;
  }
};

struct FakeScreen {
  int columns, rows;
  std::vector<uint8_t> cells;
  explicit FakeScreen(int c = Columns, int r = Rows)
      : columns(c), rows(r), cells(static_cast<size_t>(c * r * 2), 0xEE) {}
  Screen Get() { return Screen{cells.data(), columns, rows}; }
  std::string Row(int row) const {
    std::string s;
    for (int x = 0; x < columns; x++)
      s += static_cast<char>(cells[static_cast<size_t>((row * columns + x) * 2)]);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  uint8_t Attribute(int row, int x) const { return cells[static_cast<size_t>((row * columns + x) * 2 + 1)]; }
};

struct KeyCase {
  const char* name;
  int lines;
  std::vector<PagerKey> keys;
  PagerAction lastAction;
  int top;             // the first record shown, from 0
  const char* status;  // the status line up to its key list
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class PagerKeysTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PagerKeysTest, ShowsTheseRecords) {
  const KeyCase& c = GetParam();
  Text text(c.lines);
  Pager pager = PagerStart(text.Lines(), Columns, Rows);
  PagerAction action = ActionNone;
  for (PagerKey key : c.keys) action = PagerApply(&pager, text.Lines(), key);
  EXPECT_EQ(action, c.lastAction);
  EXPECT_EQ(pager.Top, c.top);
  EXPECT_EQ(pager.TopLine, c.top) << "no line wraps, so screen lines are records";

  FakeScreen screen;
  DrawPage(&pager, text.Lines(), screen.Get());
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
        KeyCase{"DownThenUp",
                30,
                {K::KeyDown, K::KeyDown, K::KeyUp},
                ActionRedraw,
                1,
                " page 2 of 4   lines 2-9 of 30"},
        KeyCase{"PageDown", 30, {K::KeyPageDown}, ActionRedraw, 8, " page 2 of 4   lines 9-16 of 30"},
        KeyCase{"PageDownStopsAtTheLastFullPage",
                30,
                {K::KeyPageDown, K::KeyPageDown, K::KeyPageDown, K::KeyPageDown},
                ActionNone,
                22,
                " page 4 of 4   lines 23-30 of 30"},
        KeyCase{"End", 30, {K::KeyEnd}, ActionRedraw, 22, " page 4 of 4   lines 23-30 of 30"},
        KeyCase{
            "DownAtTheEnd", 30, {K::KeyEnd, K::KeyDown}, ActionNone, 22, " page 4 of 4   lines 23-30 of 30"},
        KeyCase{"PageUpFromTheEnd",
                30,
                {K::KeyEnd, K::KeyPageUp},
                ActionRedraw,
                14,
                " page 3 of 4   lines 15-22 of 30"},
        KeyCase{"PageUpStopsAtTheTop",
                30,
                {K::KeyDown, K::KeyDown, K::KeyPageUp},
                ActionRedraw,
                0,
                " page 1 of 4   lines 1-8 of 30"},
        KeyCase{"Home", 30, {K::KeyEnd, K::KeyHome}, ActionRedraw, 0, " page 1 of 4   lines 1-8 of 30"},
        KeyCase{"ExactPages", 16, {K::KeyPageDown}, ActionRedraw, 8, " page 2 of 2   lines 9-16 of 16"},
        KeyCase{"ShortTextStays",
                5,
                {K::KeyPageDown, K::KeyEnd, K::KeyDown},
                ActionNone,
                0,
                " page 1 of 1   lines 1-5 of 5"},
        KeyCase{"EmptyTextHasAPage", 0, {K::KeyEnd}, ActionNone, 0, " page 1 of 1   lines 1-1 of 1"},
        KeyCase{"AllRecords",
                RecordCount,
                {K::KeyEnd},
                ActionRedraw,
                RecordCount - 8,
                " page 95 of 95   lines 753-760 of 760"},
        KeyCase{"OtherKeysDoNothing",
                30,
                {K::KeyDown, K::KeyOther},
                ActionNone,
                1,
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
  Pager pager = PagerStart(text.Lines(), Columns, Rows);
  PagerApply(&pager, text.Lines(), KeyEnd);
  FakeScreen screen;
  DrawPage(&pager, text.Lines(), screen.Get());
  EXPECT_EQ(screen.Row(Rows - 2), "forty-one");
}

TEST(PagerTest, TitleAndDamagedRecords) {
  Text text(3);
  text.Set(0, "   My Own Issue, number 7   ");
  // A length byte past the record's 77 characters shows no more than 77.
  text.bytes[RecordSize * 1] = 200;
  for (int k = 1; k < RecordSize; k++) text.bytes[RecordSize + k] = 'd';
  text.bytes[RecordSize * 2] = 'n';  // the next record's length byte
  Pager pager = PagerStart(text.Lines(), Columns, Rows);
  FakeScreen screen;
  DrawPage(&pager, text.Lines(), screen.Get());
  EXPECT_EQ(screen.Row(0),
            " My Own Issue, number 7" + std::string(6, ' ') + "section number Enter: go  n note  b heavy  q leave");
  EXPECT_EQ(screen.Attribute(0, 0), AttributeTitle);
  EXPECT_EQ(screen.Row(2), std::string(77, 'd'));
}

// The title is the text's first line with more than blanks, so an issue
// made by someone else shows its own; a text with none shows none.
TEST(PagerTest, TitleIsTheFirstLineWithText) {
  Text text(0);
  text.Set(2, "  ");
  text.Set(3, "  Another Magazine  ");
  text.Set(9, "more");
  const uint8_t* title;
  int32_t length = IssueTitle(text.Lines(), &title);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(title), static_cast<size_t>(length)),
            "Another Magazine");

  Text empty(0);
  EXPECT_EQ(IssueTitle(empty.Lines(), &title), 0);
  Pager pager = PagerStart(empty.Lines(), Columns, Rows);
  FakeScreen screen;
  DrawPage(&pager, empty.Lines(), screen.Get());
  EXPECT_EQ(screen.Row(0),
            std::string(19, ' ') + "section number Enter: go there  n note  b heavy  Esc q leave");
}

// The bars span any width; the keys at the title's right edge go where
// they would cover the title, those of the status line where they fit.
TEST(PagerTest, BarsSpanTheScreen) {
  for (int columns : {20, 40, 80, 120, 300}) {
    Text text(30);
    Pager pager = PagerStart(text.Lines(), columns, Rows);
    FakeScreen screen(columns, Rows);
    DrawPage(&pager, text.Lines(), screen.Get());
    for (int x = 0; x < columns; x++) {
      ASSERT_EQ(screen.Attribute(0, x), AttributeTitle) << columns << " columns, column " << x;
      ASSERT_EQ(screen.Attribute(Rows - 1, x), AttributeStatus) << columns << " columns, column " << x;
    }
    std::string title = screen.Row(0);
    EXPECT_EQ(title.substr(0, 7), " line 1") << columns;
    bool keys = title.find("Esc q leave") != std::string::npos;
    EXPECT_EQ(keys, columns >= 7 + 2 + 29) << columns;
    // The status line's keys come whole or not at all.
    std::string status = screen.Row(Rows - 1);
    bool statusKeys = status.find("arrows PgUp PgDn Home End") != std::string::npos;
    EXPECT_EQ(statusKeys, columns >= 80) << status;
    if (!statusKeys) {
      EXPECT_EQ(status.find("arr"), std::string::npos) << status;
    }
  }
}

// On a narrow screen the bars' key hints shorten before they go; q to
// leave always shows, in the issue on the title line, in the note on the
// status line.
TEST(PagerTest, NarrowBarsKeepQ) {
  Text text(30);
  Note note;
  const std::string noteText = "a note\r\nof two lines\r\n";
  NoteStart(&note, reinterpret_cast<const uint8_t*>(noteText.data()), static_cast<int32_t>(noteText.size()));
  for (int columns = 12; columns <= 120; columns++) {
    Reader reader = ReaderStart(text.Lines(), NoteText(&note), columns, Rows);
    FakeScreen screen(columns, Rows);
    ReaderDraw(&reader, text.Lines(), NoteText(&note), screen.Get());
    std::string title = screen.Row(0);
    while (!title.empty() && title.back() == ' ') title.pop_back();
    EXPECT_TRUE(title.size() >= 7 && (title.substr(title.size() - 7) == "q leave" || title.back() == 'q'))
        << columns << ": " << title;
    std::string status = screen.Row(Rows - 1);
    EXPECT_EQ(status.find("PgUp PgDn") != std::string::npos, columns >= 30 + 12) << columns << ": " << status;
    ReaderApply(&reader, text.Lines(), NoteText(&note), KeyNote);
    ReaderDraw(&reader, text.Lines(), NoteText(&note), screen.Get());
    status = screen.Row(Rows - 1);
    while (!status.empty() && status.back() == ' ') status.pop_back();
    EXPECT_NE(status.find("q"), std::string::npos) << columns << ": " << status;
    EXPECT_EQ(status.find("Esc q n: back") != std::string::npos, columns >= 15 + 16)
        << columns << ": " << status;
  }
}

// How one line breaks into screen lines.
struct PieceCase {
  const char* name;
  std::string line;
  int columns;
  std::vector<std::string> rows;  // each with its indentation
};

void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> Rows_(const std::string& line, int columns) {
  std::vector<std::string> rows;
  const uint8_t* text = reinterpret_cast<const uint8_t*>(line.data());
  int32_t length = static_cast<int32_t>(line.size());
  Piece piece;
  FirstPiece(text, length, columns, &piece);
  do {
    rows.push_back(std::string(static_cast<size_t>(piece.Indent), ' ') +
                   line.substr(static_cast<size_t>(piece.Start), static_cast<size_t>(piece.Length)));
  } while (NextPiece(text, length, columns, &piece));
  return rows;
}

class PieceTest : public ::testing::TestWithParam<PieceCase> {};

TEST_P(PieceTest, BreaksSo) { EXPECT_EQ(Rows_(GetParam().line, GetParam().columns), GetParam().rows); }

INSTANTIATE_TEST_SUITE_P(
    Cases, PieceTest,
    ::testing::Values(
        PieceCase{"Fits", "Esc or q leaves", 15, {"Esc or q leaves"}}, PieceCase{"Empty", "", 10, {""}},
        PieceCase{"BetweenWords", "Esc or q leaves the reader", 14, {"Esc or q", "leaves the", "reader"}},
        PieceCase{"BlankAtTheEdgeBreaks", "abcd efgh", 4, {"abcd", "efgh"}},
        PieceCase{"BlanksAtABreakGo", "abc    def", 5, {"abc", "def"}},
        PieceCase{"KeepsIndentation", "    one two three four", 12, {"    one two", "    three", "    four"}},
        PieceCase{"ListItemHangs", "- one two three", 9, {"- one two", "  three"}},
        PieceCase{"IndentedListItem", "  - aa bb cc dd", 9, {"  - aa bb", "    cc dd"}},
        PieceCase{"HangIsAtMostHalf",
                  "          aaaa bbbb cccc",
                  12,
                  {"          aa", "      aa", "      bbbb", "      cccc"}},
        PieceCase{"LongWordIsCut", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
        PieceCase{"OneColumn", "ab c", 1, {"a", "b", "c"}},
        PieceCase{"OnlyBlanks", std::string(30, ' '), 10, {std::string(10, ' ')}},
        // Centred on 80 columns: centred again when narrower, cut, never
        // wrapped; so is a rule.
        PieceCase{"CentredFits",
                  std::string(21, ' ') + "the sample issue, number 1",
                  40,
                  {std::string(7, ' ') + "the sample issue, number 1"}},
        PieceCase{"CentredIsCut", std::string(26, ' ') + "T O L V R E E N", 9, {"T O L V R"}},
        PieceCase{"CentredFitsUnchanged", std::string(21, ' ') + "abc", 40, {std::string(21, ' ') + "abc"}},
        PieceCase{"RuleIsCut", std::string(77, '-'), 30, {std::string(30, '-')}},
        PieceCase{"IndentedIsNotCentred", std::string(8, ' ') + "one two", 10, {"        on", "     e two"}},
        // The least that makes either: eight blanks before, eight of a kind.
        PieceCase{"EightBlanksCentre",
                  std::string(8, ' ') + "a centred line set in by eight blanks, as few as a centred line has",
                  40,
                  {"a centred line set in by eight blanks, a"}},
        PieceCase{"EightMakeARule", std::string(8, '='), 5, {"====="}}),
    [](const ::testing::TestParamInfo<PieceCase>& test) { return test.param.name; });

// For lines of every shape at every width: the screen lines fit, and
// together they show every character that is not a blank, in order.
TEST(PagerTest, WrappingLosesNothing) {
  const std::vector<std::string> lines = {
      "Keys: the arrows move a line, Page Up and Page Down a page, Home and End go",
      "   - a list item that is indented and long enough to wrap more than once here",
      std::string(77, 'x'),
      "a  b   c    d     e      f       g        h         i          j           k",
      "          - deep indentation with words",
  };
  for (const std::string& line : lines) {
    for (int columns = 1; columns <= 90; columns++) {
      std::string shown;
      for (const std::string& row : Rows_(line, columns)) {
        ASSERT_LE(static_cast<int>(row.size()), columns) << line << " at " << columns;
        for (char c : row) {
          if (c != ' ') shown += c;
        }
      }
      std::string want;
      for (char c : line) {
        if (c != ' ') want += c;
      }
      ASSERT_EQ(shown, want) << line << " at " << columns;
    }
  }
}

// A text of long lines, laid out for one width and then another; each
// line its own, never joined into paragraphs.
struct LongText : Text {
  LongText() : Text(0) {
    for (int i = 0; i < 100; i++) {
      std::string number = std::to_string(1000 + i).substr(1);
      Set(i, "record " + number + " has words enough to wrap twice on a screen of thirty columns");
    }
  }
  TextSource Lines() {
    TextSource lines = Text::Lines();
    lines.Width = 0;
    return lines;
  }
};

// A page down over lines of three screen lines each lands inside a line,
// on its last piece.
TEST(PagerTest, PagesOverWrappedLines) {
  LongText text;
  Pager pager = PagerStart(text.Lines(), 32, Rows);
  PagerApply(&pager, text.Lines(), KeyPageDown);
  EXPECT_EQ(pager.Top, 8);
  EXPECT_EQ(pager.TopLine, 2);
  EXPECT_EQ(pager.TopPiece, 2);
  PagerApply(&pager, text.Lines(), KeyPageUp);
  EXPECT_EQ(pager.Top, 0);
  EXPECT_EQ(pager.TopLine, 0);
  EXPECT_EQ(pager.TopPiece, 0);
}

TEST(PagerTest, WrappedPagesCountScreenLines) {
  LongText text;
  Pager pager = PagerStart(text.Lines(), 32, Rows);
  EXPECT_EQ(pager.Lines, 100);
  EXPECT_EQ(pager.ScreenLines, 300);
  EXPECT_EQ(PagerPages(&pager), 38);
  FakeScreen screen(32, Rows);
  DrawPage(&pager, text.Lines(), screen.Get());
  EXPECT_EQ(screen.Row(1), "record 000 has words enough to");
  EXPECT_EQ(screen.Row(2), "wrap twice on a screen of thirty");
  EXPECT_EQ(screen.Row(3), "columns");
  EXPECT_EQ(screen.Row(4), "record 001 has words enough to");
  EXPECT_EQ(screen.Row(Rows - 1), " page 1 of 38   lines 1-3 of 100");

  PagerApply(&pager, text.Lines(), KeyDown);
  EXPECT_EQ(pager.TopLine, 0);
  EXPECT_EQ(pager.TopPiece, 1);
  PagerApply(&pager, text.Lines(), KeyEnd);
  EXPECT_EQ(pager.Top, 292);
  DrawPage(&pager, text.Lines(), screen.Get());
  EXPECT_EQ(screen.Row(Rows - 2), "columns");
  EXPECT_EQ(screen.Row(Rows - 1), " page 38 of 38   lines 98-100 of") << "cut at the edge";
  PagerApply(&pager, text.Lines(), KeyPageUp);
  EXPECT_EQ(pager.Top, 284);
  EXPECT_EQ(pager.TopLine, 94);
  EXPECT_EQ(pager.TopPiece, 2);
}

// Resizing keeps the line at the top, from the piece that holds the first
// character shown; near the end the last page stays full.
TEST(PagerTest, ResizeKeepsThePlace) {
  LongText text;
  Pager pager = PagerStart(text.Lines(), 80, 25);
  while (pager.TopLine < 30) PagerApply(&pager, text.Lines(), KeyDown);
  ASSERT_EQ(pager.TopPiece, 0);
  ASSERT_EQ(pager.Top, 30) << "a screen line a record at 80 columns";
  PagerResize(&pager, text.Lines(), 32, 15);
  EXPECT_EQ(pager.TopLine, 30);
  EXPECT_EQ(pager.TopPiece, 0);
  EXPECT_EQ(pager.Top, 90);
  PagerApply(&pager, text.Lines(), KeyDown);
  PagerApply(&pager, text.Lines(), KeyDown);
  ASSERT_EQ(pager.TopPiece, 2);
  PagerResize(&pager, text.Lines(), 32, 25);
  EXPECT_EQ(pager.TopLine, 30);
  EXPECT_EQ(pager.TopPiece, 2) << "the same width keeps the piece at the top";
  EXPECT_EQ(pager.Top, 92);
  PagerResize(&pager, text.Lines(), 50, 15);
  EXPECT_EQ(pager.TopLine, 30);
  EXPECT_EQ(pager.TopPiece, 1) << "the piece that holds \"columns\"";
  PagerResize(&pager, text.Lines(), 120, 40);
  EXPECT_EQ(pager.TopLine, 30);
  EXPECT_EQ(pager.TopPiece, 0);
  EXPECT_EQ(pager.Top, 30);

  PagerApply(&pager, text.Lines(), KeyEnd);
  EXPECT_EQ(pager.Top, 100 - 38);
  PagerResize(&pager, text.Lines(), 120, 20);
  EXPECT_EQ(pager.TopLine, 62) << "a taller page would have moved up; a shorter one keeps its top";
  PagerResize(&pager, text.Lines(), 120, 60);
  EXPECT_EQ(pager.Top, 100 - 58);
}

TEST(PagerTest, NoteLinesSplitAtLineEnds) {
  const std::string text = "first line\r\nsecond\r\n\r\nfourth\nfifth\r\n";
  Note note;
  NoteStart(&note, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
  EXPECT_EQ(note.Count, 5);
  Pager pager = PagerStart(NoteText(&note), Columns, Rows);
  FakeScreen screen;
  DrawNote(&pager, NoteText(&note), screen.Get());
  EXPECT_EQ(screen.Row(0), " the author's note");
  EXPECT_EQ(screen.Row(1), "first line");
  EXPECT_EQ(screen.Row(2), "second");
  EXPECT_EQ(screen.Row(3), "");
  EXPECT_EQ(screen.Row(4), "fourth");
  EXPECT_EQ(screen.Row(5), "fifth");
  EXPECT_EQ(screen.Row(6), "");
  EXPECT_EQ(screen.Row(Rows - 1), " lines 1-5 of 5   Esc q n: back to the issue");

  Note empty;
  NoteStart(&empty, nullptr, 0);
  EXPECT_EQ(empty.Count, 1);

  // Past NoteLines lines the rest is not shown: the last line kept is its
  // own text alone.
  std::string many;
  for (int i = 1; i <= NoteLines + 2; i++) many += "line " + std::to_string(i) + "\r\n";
  Note cut;
  NoteStart(&cut, reinterpret_cast<const uint8_t*>(many.data()), static_cast<int32_t>(many.size()));
  ASSERT_EQ(cut.Count, NoteLines);
  const uint8_t* last;
  int32_t length = NoteText(&cut).Line(&cut, NoteLines - 1, &last);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(last), static_cast<size_t>(length)),
            "line " + std::to_string(NoteLines));
}

// Finding one's way: a section's number and Enter go to its heading, / and
// a word and Enter find it, f its next match, round the end; what is typed
// and what came of it show on the status line.
TEST(PagerTest, GoesToSectionsAndFindsWords) {
  Text text(150);
  text.Set(0, "In this issue");
  text.Set(1, "  1. One");
  text.Set(2, "  2. Two");
  text.Set(45, "1. One");
  text.Set(90, "2. Two");
  text.Set(60, "a needle here");
  text.Set(100, "and a NEEDLE there");
  // A number without its dot is no section; a word on one line only is
  // found there again.
  text.Set(30, "3 apples");
  text.Set(120, "a lone word");
  Note note;
  NoteStart(&note, nullptr, 0);
  Reader reader = ReaderStart(text.Lines(), NoteText(&note), Columns, Rows);
  FakeScreen screen;
  auto type = [&](const std::string& keys) {
    PagerAction action = ActionNone;
    for (char c : keys) action = ReaderApply(&reader, text.Lines(), NoteText(&note), TypedKey(c));
    ReaderDraw(&reader, text.Lines(), NoteText(&note), screen.Get());
    return action;
  };
  auto status = [&] { return screen.Row(Rows - 1); };
  struct {
    std::string keys;
    int top;            // the top line after them
    std::string shows;  // on the status line
  } steps[] = {
      {"2", 0, " section 2_   Enter go  Esc back"},
      {"\r", 90, " page "},
      {"12\b\r", 45, " page "},
      {"9\r", 45, " no section 9"},
      {"3\r", 45, " no section 3"},
      {"12345", 45, " section 1234_"},  // four digits at most
      {"\x1b", 45, " page "},
      {"j", 46, " page "},  // the next key clears the message and works
      {"/nee", 46, " find nee_"},
      {"dle\r", 60, " page "},  // and the word marked on the page
      {"f", 100, " page "},
      {"f", 60, " page "},  // round the end
      {"/\r", 100, " page "},
      {"/zzz\r", 100, " not found: zzz"},
      {"/lone\r", 120, " page "},
      {"f", 120, " page "},  // round to the line it stands on
      {"/bqn", 120, " find bqn_"},  // letters are the word's, not commands
      {"\x1b", 120, " page "},
      {"q", 120, ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.keys);
    PagerAction action = type(step.keys);
    EXPECT_EQ(reader.Issue.TopLine, step.top);
    EXPECT_EQ(status().substr(0, step.shows.size()), step.shows) << status();
    if (step.keys == "q") {
      EXPECT_EQ(action, ActionQuit);
    }
    if (step.keys == "dle\r") {
      // "a needle here" on the first row: the word in the found colour, the
      // rest as text.
      for (int x = 0; x < 13; x++)
        EXPECT_EQ(screen.Attribute(1, x), x >= 2 && x < 8 ? AttributeFound : AttributeText) << x;
    }
    if (step.keys == "\x1b") {
      // The mark goes with the next key.
      for (int x = 0; x < Columns; x++) EXPECT_NE(screen.Attribute(1, x), AttributeFound) << x;
    }
  }
}

// Which keys open and leave the note, and what the others do there.
struct ReaderCase {
  const char* name;
  std::vector<PagerKey> keys;
  PagerAction lastAction;
  bool inNote;
  int issueTop, noteTop;
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class ReaderKeysTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderKeysTest, DoesThis) {
  const ReaderCase& c = GetParam();
  Text text(30);
  std::string noteText;
  for (int i = 0; i < 20; i++) noteText += "note line " + std::to_string(i) + "\r\n";
  Note note;
  NoteStart(&note, reinterpret_cast<const uint8_t*>(noteText.data()), static_cast<int32_t>(noteText.size()));
  Reader reader = ReaderStart(text.Lines(), NoteText(&note), Columns, Rows);
  PagerAction action = ActionNone;
  for (PagerKey key : c.keys) action = ReaderApply(&reader, text.Lines(), NoteText(&note), key);
  EXPECT_EQ(action, c.lastAction);
  EXPECT_EQ(reader.InNote, c.inNote);
  EXPECT_EQ(reader.Issue.Top, c.issueTop);
  EXPECT_EQ(reader.Notes.Top, c.noteTop);
  FakeScreen screen;
  ReaderDraw(&reader, text.Lines(), NoteText(&note), screen.Get());
  std::string title = c.inNote ? " the author's note" : " line 1 ";
  EXPECT_EQ(screen.Row(0).substr(0, title.size()), title);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderKeysTest,
    ::testing::Values(
        ReaderCase{"QuitLeaves", {K::KeyQuit}, ActionQuit, false, 0, 0},
        ReaderCase{"NoteOpens", {K::KeyDown, K::KeyNote}, ActionRedraw, true, 1, 0},
        ReaderCase{"QuitInTheNoteGoesBack", {K::KeyNote, K::KeyQuit}, ActionRedraw, false, 0, 0},
        ReaderCase{"NoteInTheNoteGoesBack", {K::KeyNote, K::KeyNote}, ActionRedraw, false, 0, 0},
        ReaderCase{"TheNoteScrolls", {K::KeyNote, K::KeyPageDown, K::KeyDown}, ActionRedraw, true, 0, 9},
        ReaderCase{"OtherKeysStayInTheNote", {K::KeyNote, K::KeyOther}, ActionNone, true, 0, 0},
        ReaderCase{"HeavyWorksInTheNote", {K::KeyNote, K::KeyHeavy}, ActionHeavy, true, 0, 0},
        ReaderCase{"BothKeepTheirPlaces",
                   {K::KeyDown, K::KeyDown, K::KeyNote, K::KeyEnd, K::KeyQuit, K::KeyNote},
                   ActionRedraw,
                   true,
                   2,
                   12},
        ReaderCase{"QuitAfterTheNote", {K::KeyNote, K::KeyQuit, K::KeyQuit}, ActionQuit, false, 0, 0}),
    [](const ::testing::TestParamInfo<ReaderCase>& test) { return test.param.name; });

}  // namespace

// The PC keyboard's codes: a character is that character, whatever scan
// code comes with it (the keypad's digits under Num Lock come with the
// arrows' scan codes); without one (0, or 0xE0 for the grey keys) the
// scan code names the key.
TEST(PagerTest, BiosKeys) {
  struct {
    uint16_t code;
    PagerKey key;
  } cases[] = {
      {0x4800, KeyUp},       {0x48E0, KeyUp},        {0x5000, KeyDown},         {0x4900, KeyPageUp},
      {0x5100, KeyPageDown}, {0x4700, KeyHome},      {0x4F00, KeyEnd},          {0x4FE0, KeyEnd},
      {0x3B00, KeyNote},     {0x3C00, KeyOther},     {0x0000, KeyOther},        {0x4737, TypedKey('7')},
      {0x4838, TypedKey('8')}, {0x4939, TypedKey('9')}, {0x4F31, TypedKey('1')}, {0x5032, TypedKey('2')},
      {0x5133, TypedKey('3')}, {0x1C0D, TypedKey('\r')}, {0x011B, TypedKey(27)},  {0x1071, TypedKey('q')},
      {0x0E08, TypedKey(8)},   {0x35E0, KeyOther},      {0x4882, KeyOther},
  };
  for (const auto& c : cases) EXPECT_EQ(BiosKey(c.code), c.key) << std::hex << c.code;
}

// On a screen narrower than the records, a paragraph that r7build filled
// to the records' width is wrapped as one: its records join where the next
// one's first word did not fit on the one before and it takes their
// indentation. Tables, list items, blank lines, centred lines and rules
// stay apart; at the records' width every record is its own line.
struct ParagraphCase {
  const char* name;
  std::vector<std::string> records;
  int columns;
  std::vector<std::string> rows;
};

void PrintTo(const ParagraphCase& c, std::ostream* os) { *os << c.name; }

class ParagraphTest : public ::testing::TestWithParam<ParagraphCase> {};

TEST_P(ParagraphTest, WrapsSo) {
  const ParagraphCase& c = GetParam();
  Text text(0);
  for (size_t i = 0; i < c.records.size(); i++) text.Set(static_cast<int>(i), c.records[i]);
  int rows = static_cast<int>(c.rows.size()) + 2;
  Pager pager = PagerStart(text.Lines(), c.columns, rows);
  EXPECT_EQ(pager.ScreenLines, static_cast<int>(c.rows.size()));
  FakeScreen screen(c.columns, rows);
  DrawPage(&pager, text.Lines(), screen.Get());
  std::vector<std::string> shown;
  for (int row = 1; row < rows - 1; row++) shown.push_back(screen.Row(row));
  EXPECT_EQ(shown, c.rows);
  std::string status = screen.Row(rows - 1);
  std::string lines = " lines 1-" + std::to_string(c.records.size()) + " of " + std::to_string(c.records.size());
  if (c.columns >= 40) {
    EXPECT_NE(status.find(lines), std::string::npos) << status;
  }
}

// A paragraph of two records, filled to 77 characters.
const std::string Filled = "The launcher is a small program with a data file glued to its end. When you";
const std::string Rest = "start it, it does the same things.";
// A record that "-" would not have fitted, and one that "start" just
// would have (77 characters with the blank).
const std::string Full = "The launcher is a small program with a data file glued to its end. When youu";
const std::string Short = "The launcher is a small program with a data file glued to its end. When";

INSTANTIATE_TEST_SUITE_P(
    Cases, ParagraphTest,
    ::testing::Values(
        ParagraphCase{"Joined",
                      {Filled, Rest},
                      40,
                      {"The launcher is a small program with a", "data file glued to its end. When you",
                       "start it, it does the same things."}},
        ParagraphCase{"OwnLinesAtTheirWidth", {Filled, Rest}, 77, {Filled, Rest}},
        ParagraphCase{"ShortLinesStayApart",
                      {"  READER.EXE   the reader", "  EIGHT.EXE    the opening program"},
                      20,
                      {"  READER.EXE   the", "  reader", "  EIGHT.EXE    the", "  opening program"}},
        ParagraphCase{"ListItemTakesItsContinuation",
                      {"- It starts the reader, READER.EXE, which is what you are looking at now, and",
                       "  waits again.", "- It starts the closing program."},
                      40,
                      {"- It starts the reader, READER.EXE,", "  which is what you are looking at now,",
                       "  and waits again.", "- It starts the closing program."}},
        ParagraphCase{"ABlankLineEndsIt",
                      {Filled, "", "start"},
                      40,
                      {"The launcher is a small program with a", "data file glued to its end. When you", "",
                       "start"}},
        ParagraphCase{"OtherIndentationEndsIt",
                      {Filled, "  start"},
                      40,
                      {"The launcher is a small program with a", "data file glued to its end. When you",
                       "  start"}},
        ParagraphCase{"AWordThatWouldHaveFittedStartsALine",
                      {Short, Rest},
                      40,
                      {"The launcher is a small program with a", "data file glued to its end. When",
                       "start it, it does the same things."}},
        ParagraphCase{"AListItemStartsALine",
                      {Full, "- an item"},
                      40,
                      {"The launcher is a small program with a", "data file glued to its end. When youu",
                       "- an item"}},
        ParagraphCase{"ARuleIsNotJoined",
                      {Filled, std::string(77, '-')},
                      40,
                      {"The launcher is a small program with a", "data file glued to its end. When you",
                       std::string(40, '-')}}),
    [](const ::testing::TestParamInfo<ParagraphCase>& test) { return test.param.name; });

// In joined paragraphs the place is a record's: a resize keeps the piece
// that holds the first character shown, a word found inside a paragraph
// is on the page's first rows, and f goes on to the next record that
// holds it; the status line names the records shown.
TEST(PagerTest, PlacesInsideAParagraph) {
  Text text(0);
  for (int i = 0; i < 30; i++) text.Set(i, i % 3 == 2 ? Rest : Filled);
  text.Set(20, "start it, it does the same needle.");
  text.Set(26, "start it, it does the same needle.");
  Note note;
  NoteStart(&note, nullptr, 0);
  Reader reader = ReaderStart(text.Lines(), NoteText(&note), 80, Rows);
  for (int i = 0; i < 10; i++) ReaderApply(&reader, text.Lines(), NoteText(&note), KeyDown);
  ReaderResize(&reader, text.Lines(), NoteText(&note), 40, Rows);
  FakeScreen screen(40, Rows);
  auto draw = [&] {
    ReaderDraw(&reader, text.Lines(), NoteText(&note), screen.Get());
    std::string rows;
    for (int row = 1; row < Rows; row++) rows += screen.Row(row) + "|";
    return rows;
  };
  // Record 11's first word ends the top row.
  EXPECT_EQ(draw(),
            "data file glued to its end. When you The|launcher is a small program with a data|"
            "file glued to its end. When you start|it, it does the same things.|"
            "The launcher is a small program with a|data file glued to its end. When you The|"
            "launcher is a small program with a data|file glued to its end. When you start|"
            " page 3 of 7   lines 10-15 of 30|");
  EXPECT_EQ(reader.Issue.TopLine, 9) << "the paragraph of records 10 to 12";
  ReaderResize(&reader, text.Lines(), NoteText(&note), 80, Rows);
  EXPECT_EQ(reader.Issue.TopLine, 9) << "the record that holds the first character shown";
  ReaderResize(&reader, text.Lines(), NoteText(&note), 40, Rows);
  for (char c : std::string("/needle\r")) ReaderApply(&reader, text.Lines(), NoteText(&note), TypedKey(c));
  EXPECT_EQ(draw().substr(0, 67), "file glued to its end. When you start|it, it does the same needle.|");
  EXPECT_EQ(screen.Attribute(2, 21), AttributeFound);
  // The next match, in record 27: on the last page, which cannot start
  // lower.
  ReaderApply(&reader, text.Lines(), NoteText(&note), TypedKey('f'));
  EXPECT_EQ(draw(),
            "launcher is a small program with a data|file glued to its end. When you start|"
            "it, it does the same needle.|The launcher is a small program with a|"
            "data file glued to its end. When you The|launcher is a small program with a data|"
            "file glued to its end. When you start|it, it does the same things.|"
            " lines 26-30 of 30   / find  f next|")
      << "f for the next match, where the page count leaves room for it";
}

// Each bar's key hints at the widths where one just fits and one column
// less, with the title "line 1" and the status " page 1 of 4   lines 1-8
// of 30"; after a search the status line keeps f for the next match, even
// at the cost of the page count.
TEST(PagerTest, HintsAtTheWidthsWhereTheyJustFit) {
  struct {
    int columns;
    int blanks;  // between the title and the hint
    std::string hint;
  } titles[] = {
      {70, 2, "section number Enter: go there  n note  b heavy  Esc q leave"},
      {69, 11, "section number Enter: go  n note  b heavy  q leave"},
      {60, 2, "section number Enter: go  n note  b heavy  q leave"},
      {59, 14, "section number Enter  n note  q leave"},
      {47, 2, "section number Enter  n note  q leave"},
      {46, 10, "n note  b heavy  Esc q leave"},
      {38, 2, "n note  b heavy  Esc q leave"},
      {37, 5, "n note  b heavy  q leave"},
      {34, 2, "n note  b heavy  q leave"},
      {33, 10, "n note  q leave"},
      {25, 2, "n note  q leave"},
      {24, 9, "q leave"},
      {17, 2, "q leave"},
  };
  const std::string page = " page 1 of 4   lines 1-8 of 30";
  const std::string lines = " lines 1-8 of 30";
  struct {
    int columns;
    bool searched;
    std::string status;
  } statuses[] = {
      {74, false, page + "   arrows PgUp PgDn Home End  / find  f next"},
      {73, false, page + "   arrows PgUp PgDn Home End  / find"},
      {66, false, page + "   arrows PgUp PgDn Home End  / find"},
      {65, false, page + "   arrows PgUp PgDn Home End"},
      {58, false, page + "   arrows PgUp PgDn Home End"},
      {57, false, page + "   PgUp PgDn  / find"},
      {50, false, page + "   PgUp PgDn  / find"},
      {49, false, page + "   PgUp PgDn"},
      {42, false, page + "   PgUp PgDn"},
      {41, false, page},
      {74, true, page + "   arrows PgUp PgDn Home End  / find  f next"},
      {73, true, page + "   PgUp PgDn  / find  f next"},
      {58, true, page + "   PgUp PgDn  / find  f next"},
      {57, true, page + "   / find  f next"},
      {47, true, page + "   / find  f next"},
      {46, true, page + "   f next"},
      {39, true, page + "   f next"},
      {38, true, lines + "   / find  f next"},
      {25, true, lines + "   f next"},
      {24, true, page.substr(0, 24)},
  };
  Text text(30);
  Note note;
  NoteStart(&note, nullptr, 0);
  auto draw = [&](int columns, bool searched) {
    Reader reader = ReaderStart(text.Lines(), NoteText(&note), columns, Rows);
    if (searched) {
      for (char k : std::string("/line\rk")) ReaderApply(&reader, text.Lines(), NoteText(&note), TypedKey(k));
    }
    FakeScreen screen(columns, Rows);
    ReaderDraw(&reader, text.Lines(), NoteText(&note), screen.Get());
    return screen;
  };
  for (const auto& c : titles) {
    EXPECT_EQ(draw(c.columns, false).Row(0), " line 1" + std::string(static_cast<size_t>(c.blanks), ' ') + c.hint)
        << c.columns << " columns";
  }
  // Narrower still, the title gives way, cut at a word.
  EXPECT_EQ(draw(16, false).Row(0), " line   q leave");
  for (const auto& c : statuses) {
    EXPECT_EQ(draw(c.columns, c.searched).Row(Rows - 1), c.status)
        << c.columns << (c.searched ? " columns, after a search" : " columns");
  }
}
