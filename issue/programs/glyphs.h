// The issue's own letters: printable ASCII (32 to 126) drawn on a grid of
// 5 x 7 dots. The picture tool letters its pictures with them and the DOS
// helpers build the reader's 8 x 16 text fonts from them.
#ifndef ISSUE_PROGRAMS_GLYPHS_H
#define ISSUE_PROGRAMS_GLYPHS_H

#include <stdint.h>

enum : int32_t {
  GlyphFirst = 32,
  GlyphCount = 95,
  GlyphWidth = 5,
  GlyphHeight = 7,
};

// Glyphs[c - GlyphFirst][row]: the dots of one row, the leftmost in bit 4.
extern const uint8_t Glyphs[GlyphCount][GlyphHeight];

#endif
