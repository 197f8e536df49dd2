// The issue's own letters: printable ASCII (32 to 126) in cells of 8 x 16
// dots, as the PC's text mode shows characters. The DOS helpers load them
// as the reader's font and the picture tool letters the pictures with them.
//
// Capitals and ascenders stand on rows FontCapRow to FontBaseline, small
// letters from FontSmallRow; descenders (g, j, p, q, y) reach below the
// baseline to FontDescenderRow. Row 0, row 1 and the last row stay blank,
// so lines of text never touch; so does the rightmost column, so letters
// never touch either.
#ifndef ISSUE_LIB_FONT_H
#define ISSUE_LIB_FONT_H

#include <stdint.h>

enum : int32_t {
  FontFirst = 32,
  FontCount = 95,
  FontWidth = 8,
  FontRows = 16,
  FontCapRow = 2,
  FontSmallRow = 5,
  FontBaseline = 11,
  FontDescenderRow = 14,
};

// Font.Rows[c - FontFirst][row]: the dots of one row, the leftmost in
// bit 7.
struct FontTable {
  uint8_t Rows[FontCount][FontRows];
};
extern const FontTable Font;

#endif
