// The reader's helpers under DOS, one source built four times:
//   CLEAR.COM   sets text mode 3 again: a clear screen, the cursor at the
//               top and the ROM's font;
//   AMB2.COM    loads the reader's font, the issue's own letters in an
//               8 x 16 cell, over the ROM font's printable ASCII;
//   NORMAL.COM  the same font: back to the normal look after THICK.COM;
//   THICK.COM   the heavy cut of the same letters, each dot doubled to the
//               right.
#include "issue/programs/dos/machine.h"
#include "issue/programs/glyphs.h"

namespace {

#if !defined(HELPER_CLEAR)
enum : uint16_t { FontRows = 16 };

uint8_t Font[GlyphCount * FontRows];

// Each 5 x 7 letter in an 8 x 16 cell: every row twice, with a blank row
// above and below, one blank column on the left and two on the right.
void BuildFont(bool heavy) {
  for (int32_t c = 0; c < GlyphCount; c++) {
    for (int32_t row = 0; row < GlyphHeight; row++) {
      uint8_t dots = static_cast<uint8_t>(Glyphs[c][row] << 2);
      if (heavy) dots = static_cast<uint8_t>(dots | (dots >> 1));
      Font[c * FontRows + 1 + 2 * row] = dots;
      Font[c * FontRows + 2 + 2 * row] = dots;
    }
  }
}
#endif

}  // namespace

void DosEntry() {
#if defined(HELPER_CLEAR)
  machine::SetVideoMode(machine::TextMode);
#elif defined(HELPER_THICK)
  BuildFont(true);
  machine::LoadFont(Font, GlyphFirst, GlyphCount);
#else
  BuildFont(false);
  machine::LoadFont(Font, GlyphFirst, GlyphCount);
#endif
  DosExit(0);
}
