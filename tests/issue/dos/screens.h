// What the DOS show's capture fixture (CAPTURE.COM) keeps, judged against
// the issue's sources: a picture as the card held it in mode 13h, and a
// page of the reader as text memory. Shared by the tests that run the show
// in DOSBox, natively or in a web page.
#ifndef TESTS_ISSUE_DOS_SCREENS_H
#define TESTS_ISSUE_DOS_SCREENS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "issue/tools/pictures.h"
#include "tests/support/dosbox.h"

namespace screens {

// A picture capture (the 768 bytes of the card's colour table, six bits a
// value, then the 64000 pixels) matches `source`, each pixel's colour the
// source's in six bits; `name` says which it is.
inline void ExpectPicture(const std::vector<uint8_t>& dump, const pictures::Image& source, const std::string& name) {
  ASSERT_EQ(dump.size(), 768u + 64000u) << name << " was not captured";
  ASSERT_EQ(source.Pixels.size(), 64000u) << name;
  int wrong = 0;
  for (size_t i = 0; i < 64000; i++) {
    const uint8_t* colour = dump.data() + 3 * dump[768 + i];
    const pictures::Rgb& want = source.Pixels[i];
    if (colour[0] != want.Red >> 2 || colour[1] != want.Green >> 2 || colour[2] != want.Blue >> 2) wrong++;
  }
  EXPECT_EQ(wrong, 0) << name << ": pixels that differ from the source";
}

// A text capture of 4000 bytes as a screen; an empty one for any other size.
inline DosScreen TextScreen(const std::vector<uint8_t>& bytes) {
  DosScreen screen;
  if (bytes.size() == 4000) screen.Cells = bytes;
  return screen;
}

// The reader's page: rows 1 to 23 show `lines` (the issue's text) from
// record `first` (0-based) on, and the status line says so.
inline void ExpectPage(const DosScreen& page, int first, const std::vector<std::string>& lines) {
  ASSERT_FALSE(page.Cells.empty());
  size_t used = lines.size();
  while (used > 1 && lines[used - 1].empty()) used--;
  EXPECT_EQ(page.Text(0).substr(0, 37), " tolvreen: the sample issue, number 1") << "the text's first line";
  EXPECT_EQ(page.Attribute(0, 0), 0x1F);
  for (int row = 1; row <= 23; row++) {
    EXPECT_EQ(page.Text(row), lines[static_cast<size_t>(first + row - 1)]) << "row " << row;
  }
  // The page is the one that holds the page's last line.
  std::string status = " page " + std::to_string((first + 22) / 23 + 1) + " of " + std::to_string((used + 22) / 23) +
                       "   lines " + std::to_string(first + 1) + "-" + std::to_string(first + 23) + " of " +
                       std::to_string(used) + " ";
  EXPECT_EQ(page.Text(24).substr(0, status.size()), status);
  EXPECT_EQ(page.Attribute(24, 0), 0x70);
}

}  // namespace screens

#endif
