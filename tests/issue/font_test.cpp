// The issue's own letters: where the DOS reader and the pictures' lettering
// can go wrong with a font, a letter that reads as another.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "issue/lib/font.h"
#include "issue/tools/files.h"
#include "issue/tools/pictures.h"

namespace {

std::vector<uint8_t> Glyph(int c) {
  const uint8_t* rows = Font.Rows[c - FontFirst];
  return std::vector<uint8_t>(rows, rows + FontRows);
}

bool Ink(int c, int row) { return Font.Rows[c - FontFirst][row] != 0; }

TEST(FontTest, DescendersReachBelowTheBaseline) {
  for (char c : std::string("gjpqy")) {
    bool below = false;
    for (int row = FontBaseline + 1; row <= FontDescenderRow; row++) below = below || Ink(c, row);
    EXPECT_TRUE(below) << c << " sits on the baseline";
    EXPECT_TRUE(Ink(c, FontDescenderRow - 1) || Ink(c, FontDescenderRow)) << c << " stops short";
  }
  // Letters without descenders stay above it, so g and 9, q and a differ
  // where the eye looks.
  for (char c : std::string("abcdefhiklmnorstuvwxz0123456789")) {
    for (int row = FontBaseline + 1; row < FontRows; row++) EXPECT_FALSE(Ink(c, row)) << c << ", row " << row;
    EXPECT_TRUE(Ink(c, FontBaseline)) << c << " does not reach the baseline";
  }
}

TEST(FontTest, EveryPrintableCharacterHasItsOwnGlyph) {
  std::map<std::vector<uint8_t>, char> seen;
  for (int c = FontFirst; c < FontFirst + FontCount; c++) {
    auto found = seen.emplace(Glyph(c), static_cast<char>(c));
    EXPECT_TRUE(found.second) << "'" << static_cast<char>(c) << "' looks like '" << found.first->second
                              << "'";
    bool ink = false;
    for (int row = 0; row < FontRows; row++) ink = ink || Ink(c, row);
    EXPECT_EQ(ink, c != ' ') << static_cast<char>(c);
  }
}

// The letters a reader mixes up differ in eight dots or more, where the
// eye looks: V narrows to a point where U rounds, 0 is slashed, 1 has a
// flag and a foot, I serifs both ends, l a tail.
TEST(FontTest, LettersThatLookAlikeDifferAtAGlance) {
  for (const char* pair : {"VU", "O0", "l1", "Il", "I1", "B8", "S5", "Z2"}) {
    int differ = 0;
    for (int row = 0; row < FontRows; row++) {
      differ += __builtin_popcount(Font.Rows[pair[0] - FontFirst][row] ^ Font.Rows[pair[1] - FontFirst][row]);
    }
    EXPECT_GE(differ, 8) << pair[0] << " and " << pair[1] << ": " << differ;
  }
}

// Rows 0, 1 and the last, and the rightmost column, stay blank: lines of
// text never touch, and the heavy cut's doubled dots stay in the cell.
TEST(FontTest, KeepsItsMargins) {
  for (int c = FontFirst; c < FontFirst + FontCount; c++) {
    EXPECT_FALSE(Ink(c, 0) || Ink(c, 1) || Ink(c, FontRows - 1)) << static_cast<char>(c);
    for (int row = 0; row < FontRows; row++)
      EXPECT_EQ(Font.Rows[c - FontFirst][row] & 1, 0) << static_cast<char>(c);
  }
}

// The opening picture's second line is lettered in the font, each dot two
// pixels square: its ink is exactly the font's dots.
TEST(FontTest, ThePicturesAreLetteredWithIt) {
  std::string bytes, error;
  pictures::Image image;
  ASSERT_TRUE(files::Read(std::string(ISSUE_BUILD_DIR) + "/chick.ppm", &bytes, &error)) << error;
  ASSERT_TRUE(pictures::ParsePpm(bytes, &image, &error)) << error;
  const std::string text = "the sample issue";
  const int left = 14, top = 40, scale = 2;
  const pictures::Rgb ink{255, 232, 150};
  int wrong = 0;
  for (int y = 0; y < FontRows * scale; y++) {
    for (int x = 0; x < static_cast<int>(text.size()) * FontWidth * scale; x++) {
      int c = static_cast<unsigned char>(text[static_cast<size_t>(x / (FontWidth * scale))]);
      bool dot = Font.Rows[c - FontFirst][y / scale] & (0x80 >> (x / scale % FontWidth));
      bool inked = image.Pixels[static_cast<size_t>((top + y) * image.Width + left + x)] == ink;
      if (dot != inked) wrong++;
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
