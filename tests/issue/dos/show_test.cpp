// The DOS show in DOSBox, unattended (standard input from NUL): the pictures
// as mode 13h memory and colour table, the reader's page as text memory,
// each captured by CAPTURE.COM just before the next program changed the
// mode, compared with the pictures' sources and the issue's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "issue/lib/font.h"
#include "issue/lib/r7bin.h"
#include "issue/tools/files.h"
#include "issue/tools/pictures.h"
#include "tests/issue/dos/screens.h"
#include "tests/issue/sources.h"
#include "tests/support/dosbox.h"
#include "tests/support/files.h"
#include "tests/support/show.h"

namespace {

pictures::Image Source(const std::string& name) { return sources::Picture(ISSUE_BUILD_DIR, name); }

std::vector<std::string> IssueLines() { return sources::IssueLines(SHOW_MEMBERS_DIR); }

using screens::TextScreen;

// The two pictures a run captured match their sources.
void ExpectPictures(const DosBox& box) {
  const char* sources[2] = {"chick.ppm", "l3.ppm"};
  for (int k = 0; k < 2; k++)
    screens::ExpectPicture(box.Read("PIC" + std::to_string(k) + ".VGA"), Source(sources[k]), sources[k]);
  EXPECT_FALSE(box.Exists("PIC2.VGA")) << "two pictures, no more";
}

void ExpectPage(const DosScreen& page, int first) { screens::ExpectPage(page, first, IssueLines()); }

void ExpectCredits(const DosBox& box) {
  DosScreen credits = box.Screen("SCREEN.SCR");
  ASSERT_FALSE(credits.Cells.empty());
  EXPECT_EQ(credits.Text(0), ".[k3] " + CreditLines[0]);
  EXPECT_EQ(box.Files("WORK"), (std::set<std::string>{"TOLVREEN.EXE", "CAPTURE.COM", "CHICK.LBM", "L3.LBM"}));
}

void Prepare(const DosBox& box) {
  box.MakeFolder("WORK");
  box.Put("WORK\\TOLVREEN.EXE", ReadFile(DOS_SHOW));
  box.Put("WORK\\CAPTURE.COM", ReadFile(std::string(ISSUE_DOS_FIXTURES_DIR) + "/CAPTURE.COM"));
  box.Put("KEYS.COM", ReadFile(std::string(ISSUE_DOS_FIXTURES_DIR) + "/KEYS.COM"));
  box.Put("SCRDUMP.COM", ReadFile(std::string(DOS_FIXTURES_DIR) + "/SCRDUMP.COM"));
}

TEST(DosShowTest, RunsUnattendedAndShowsThePicturesInMode13h) {
  DosBox box;
  Prepare(box);
  ASSERT_EQ(box.Run({"cd \\WORK", "CAPTURE < NUL", "\\SCRDUMP"}, 60), 0) << "DOSBox did not finish";
  ExpectPictures(box);

  // Before the first picture: the launcher's waiting line, written where
  // the cursor was. Before the second: the reader's first page, left on
  // the screen.
  DosScreen waiting = TextScreen(box.Read("TXT0.SCR"));
  ASSERT_FALSE(waiting.Cells.empty());
  bool found = false;
  for (int row = 0; row < 25; row++) found = found || waiting.Text(row) == ".[k3] wait...";
  EXPECT_TRUE(found) << "the waiting line is on the screen";
  ExpectPage(TextScreen(box.Read("TXT1.SCR")), 0);
  EXPECT_FALSE(box.Exists("TXT2.SCR"));
  EXPECT_FALSE(box.Exists("FNT0.BIN")) << "no font is loaded when nobody reads";
  ExpectCredits(box);
}

// The author's note as lines.
std::vector<std::string> NoteLines() {
  std::vector<std::string> lines = Lines(ReadFileText(std::string(SHOW_MEMBERS_DIR) + "/TEXT.PAS"));
  for (std::string& line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  return lines;
}

// What the card shows in the cell at `row`, `column` of a text screen:
// the 16 rows of the character's glyph in the font plane.
std::vector<uint8_t> Shown(const DosScreen& screen, const std::vector<uint8_t>& plane, int row, int column) {
  size_t c = screen.Char(row, column);
  return std::vector<uint8_t>(plane.begin() + static_cast<long>(c * 32),
                              plane.begin() + static_cast<long>(c * 32 + 16));
}

std::vector<uint8_t> Glyph(char c) {
  const uint8_t* rows = Font.Rows[c - FontFirst];
  return std::vector<uint8_t>(rows, rows + FontRows);
}

// The screen as the card draws it, 8 x 16 dots a cell, as a PGM picture.
std::string Picture(const DosScreen& screen, const std::vector<uint8_t>& plane) {
  std::string out = "P5\n640 400\n255\n";
  for (int y = 0; y < 400; y++) {
    for (int x = 0; x < 640; x++) {
      uint8_t dots = plane[static_cast<size_t>(screen.Char(y / 16, x / 8) * 32 + y % 16)];
      out += static_cast<char>(dots & (0x80 >> (x % 8)) ? 255 : 0);
    }
  }
  return out;
}

// Keys typed ahead: one ends the opening picture; the reader pages on
// twice, takes the heavy look and the normal one again, opens the note
// with n, takes both looks there, goes back with q, opens it with F1 and
// goes back with Esc, and leaves with q; one more ends the closing picture.
TEST(DosShowTest, ReadsWithKeysAndSwitchesFonts) {
  DosBox box;
  Prepare(box);
  ASSERT_EQ(box.Run({"KEYS", "cd \\WORK", "CAPTURE", "\\SCRDUMP"}, 60), 0) << "DOSBox did not finish";
  ExpectPictures(box);

  // AMB2.COM, THICK.COM and NORMAL.COM load fonts, in this order.
  std::vector<uint8_t> normal = box.Read("FNT0.BIN");
  std::vector<uint8_t> heavy = box.Read("FNT1.BIN");
  ASSERT_EQ(normal.size(), 95u * 16u) << "AMB2.COM loads printable ASCII, 16 rows each";
  ASSERT_EQ(heavy.size(), normal.size());
  EXPECT_EQ(normal, std::vector<uint8_t>(&Font.Rows[0][0], &Font.Rows[0][0] + 95 * 16))
      << "the issue's own font";
  EXPECT_EQ(box.Read("FNT2.BIN"), normal) << "NORMAL.COM brings back AMB2.COM's font";
  EXPECT_EQ(box.Read("FNT3.BIN"), heavy) << "b in the note";
  EXPECT_EQ(box.Read("FNT4.BIN"), normal);
  EXPECT_FALSE(box.Exists("FNT5.BIN")) << "q, F1 and Esc in the note load no font";
  bool heavier = false;
  for (size_t i = 0; i < normal.size(); i++) {
    EXPECT_EQ(heavy[i] & normal[i], normal[i]) << "the heavy cut keeps every dot, byte " << i;
    heavier = heavier || heavy[i] != normal[i];
  }
  EXPECT_TRUE(heavier);

  // The page when THICK.COM was started: two pages on.
  ExpectPage(TextScreen(box.Read("TXT2.SCR")), 46);

  // The note when THICK.COM was started from it, in the font the card had
  // then (AMB2.COM's): every "q" of the text is the font's q on the
  // screen, with ink below the baseline, and no other letter looks like it.
  DosScreen note = TextScreen(box.Read("TXT4.SCR"));
  std::vector<uint8_t> plane = box.Read("PLN4.BIN");
  ASSERT_FALSE(note.Cells.empty());
  ASSERT_EQ(plane.size(), 8192u);
  EXPECT_EQ(note.Text(0), " the author's note");
  std::vector<std::string> lines = NoteLines();
  int qs = 0;
  for (int row = 1; row < 24 && row - 1 < static_cast<int>(lines.size()); row++) {
    const std::string& line = lines[static_cast<size_t>(row - 1)];
    EXPECT_EQ(note.Text(row), line) << "row " << row;
    for (size_t x = 0; x < line.size() && x < 80; x++) {
      if (line[x] != 'q') continue;
      qs++;
      std::vector<uint8_t> shown = Shown(note, plane, row, static_cast<int>(x));
      EXPECT_EQ(shown, Glyph('q')) << "row " << row << ", column " << x;
      bool descends = false;
      for (int r = FontBaseline + 1; r <= FontDescenderRow; r++)
        descends = descends || shown[static_cast<size_t>(r)];
      EXPECT_TRUE(descends) << "row " << row << ", column " << x;
      for (char other : std::string("gp9aodu")) EXPECT_NE(shown, Glyph(other)) << other;
    }
  }
  EXPECT_EQ(qs, 2) << "the note names the q key twice";
  // For a look: the note as the card draws it.
  std::string error;
  EXPECT_TRUE(files::Write(std::string(ISSUE_BUILD_DIR) + "/note-screen.pgm", Picture(note, plane), &error))
      << error;

  EXPECT_EQ(TextScreen(box.Read("TXT5.SCR")).Text(0), " the author's note");
  ExpectCredits(box);
}

// A section's number typed on the keypad with Num Lock on is a number:
// keypad 1, 3 and Enter go to section 13, and THICK.COM, started by b,
// finds that page on the screen.
TEST(DosShowTest, TakesKeypadDigitsAsDigits) {
  DosBox box;
  Prepare(box);
  box.Put("KEYPAD.COM", ReadFile(std::string(ISSUE_DOS_FIXTURES_DIR) + "/KEYPAD.COM"));
  ASSERT_EQ(box.Run({"KEYPAD", "cd \\WORK", "CAPTURE", "\\SCRDUMP"}, 60), 0) << "DOSBox did not finish";
  DosScreen page = TextScreen(box.Read("TXT2.SCR"));
  ASSERT_FALSE(page.Cells.empty());
  EXPECT_EQ(page.Text(1), "13. When something goes wrong");
  ExpectCredits(box);
}

}  // namespace
