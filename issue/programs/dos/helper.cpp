// The reader's helpers under DOS, one source built four times:
//   CLEAR.COM   sets text mode 3 again: a clear screen, the cursor at the
//               top and the ROM's font;
//   AMB2.COM    loads the reader's font, the issue's own 8 x 16 letters,
//               over the ROM font's printable ASCII;
//   NORMAL.COM  the same font: back to the normal look after THICK.COM;
//   THICK.COM   the heavy cut of the same letters, each dot doubled to the
//               right (the letters keep their rightmost column blank, so
//               the doubled dots stay inside the cell).
#include "issue/programs/dos/machine.h"
#include "issue/lib/font.h"

namespace {

#if defined(HELPER_THICK)
uint8_t Heavy[FontCount][FontRows];

void BuildHeavy() {
  for (int32_t c = 0; c < FontCount; c++) {
    for (int32_t row = 0; row < FontRows; row++) {
      uint8_t dots = Font.Rows[c][row];
      Heavy[c][row] = static_cast<uint8_t>(dots | (dots >> 1));
    }
  }
}
#endif

}  // namespace

void DosEntry() {
#if defined(HELPER_CLEAR)
  machine::SetVideoMode(machine::TextMode);
#elif defined(HELPER_THICK)
  BuildHeavy();
  machine::LoadFont(&Heavy[0][0], FontFirst, FontCount);
#else
  machine::LoadFont(&Font.Rows[0][0], FontFirst, FontCount);
#endif
  DosExit(0);
}
