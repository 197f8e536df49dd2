// The DOS show in DOSBox, unattended (standard input from NUL): the pictures
// as mode 13h memory and colour table, the reader's page as text memory,
// each captured by CAPTURE.COM just before the next program changed the
// mode, compared with the pictures' sources and the issue's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "issue/tools/files.h"
#include "issue/tools/pictures.h"
#include "tests/support/dosbox.h"
#include "tests/support/files.h"
#include "tests/support/show.h"

namespace {

pictures::Image Source(const std::string& name) {
  std::string bytes, error;
  pictures::Image image;
  EXPECT_TRUE(files::Read(std::string(ISSUE_BUILD_DIR) + "/" + name, &bytes, &error)) << error;
  EXPECT_TRUE(pictures::ParsePpm(bytes, &image, &error)) << error;
  return image;
}

std::vector<std::string> IssueLines() {
  std::string bytes, error;
  EXPECT_TRUE(files::Read(std::string(SHOW_MEMBERS_DIR) + "/R7.BIN", &bytes, &error)) << error;
  std::vector<std::string> lines;
  for (size_t i = 0; i + 78 <= bytes.size(); i += 78) {
    lines.push_back(bytes.substr(i + 1, static_cast<unsigned char>(bytes[i])));
    while (!lines.back().empty() && lines.back().back() == ' ') lines.back().pop_back();
  }
  return lines;
}

DosScreen TextScreen(const std::vector<uint8_t>& bytes) {
  DosScreen screen;
  if (bytes.size() == 4000) screen.Cells = bytes;
  return screen;
}

// The two pictures a run captured match their sources: each pixel's
// colour in the card's table is the source's colour in six bits.
void ExpectPictures(const DosBox& box) {
  const char* sources[2] = {"chick.ppm", "l3.ppm"};
  for (int k = 0; k < 2; k++) {
    std::vector<uint8_t> dump = box.Read("PIC" + std::to_string(k) + ".VGA");
    ASSERT_EQ(dump.size(), 768u + 64000u) << sources[k] << " was not captured";
    pictures::Image source = Source(sources[k]);
    int wrong = 0;
    for (size_t i = 0; i < 64000; i++) {
      const uint8_t* colour = dump.data() + 3 * dump[768 + i];
      const pictures::Rgb& want = source.Pixels[i];
      if (colour[0] != want.Red >> 2 || colour[1] != want.Green >> 2 || colour[2] != want.Blue >> 2) wrong++;
    }
    EXPECT_EQ(wrong, 0) << sources[k] << ": pixels that differ from the source";
  }
  EXPECT_FALSE(box.Exists("PIC2.VGA")) << "two pictures, no more";
}

// Rows 1 to 23 show the text from record `first` (0-based) on, and the
// status line says so.
void ExpectPage(const DosScreen& page, int first) {
  ASSERT_FALSE(page.Cells.empty());
  std::vector<std::string> lines = IssueLines();
  size_t used = lines.size();
  while (used > 1 && lines[used - 1].empty()) used--;
  EXPECT_EQ(page.Text(0).substr(0, 27), " tolvreen: the sample issue");
  EXPECT_EQ(page.Attribute(0, 0), 0x1F);
  for (int row = 1; row <= 23; row++) {
    EXPECT_EQ(page.Text(row), lines[static_cast<size_t>(first + row - 1)]) << "row " << row;
  }
  std::string status = " page " + std::to_string(first / 23 + 1) + " of " + std::to_string((used + 22) / 23) +
                       "   lines " + std::to_string(first + 1) + "-" + std::to_string(first + 23) + " of " +
                       std::to_string(used) + " ";
  EXPECT_EQ(page.Text(24).substr(0, status.size()), status);
  EXPECT_EQ(page.Attribute(24, 0), 0x70);
}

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

// Keys typed ahead: one ends the opening picture; the reader pages on
// twice, takes the heavy look and the normal one again, shows the note,
// goes back and leaves; one more ends the closing picture.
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
  EXPECT_EQ(box.Read("FNT2.BIN"), normal) << "NORMAL.COM brings back AMB2.COM's font";
  EXPECT_FALSE(box.Exists("FNT3.BIN"));
  const std::vector<uint8_t> letterA = {0, 0x38, 0x38, 0x44, 0x44, 0x44, 0x44, 0x7C, 0x7C,
                                        0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0};
  EXPECT_EQ(std::vector<uint8_t>(normal.begin() + ('A' - 32) * 16, normal.begin() + ('A' - 31) * 16), letterA);
  bool heavier = false;
  for (size_t i = 0; i < normal.size(); i++) {
    EXPECT_EQ(heavy[i] & normal[i], normal[i]) << "the heavy cut keeps every dot, byte " << i;
    heavier = heavier || heavy[i] != normal[i];
  }
  EXPECT_TRUE(heavier);

  // The page when THICK.COM was started: two pages on.
  ExpectPage(TextScreen(box.Read("TXT2.SCR")), 46);
  ExpectCredits(box);
}

}  // namespace
