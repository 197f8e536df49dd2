// The opening and the closing program under DOS (EIGHT.EXE and 82.EXE):
// shows one of the pictures in VGA mode 13h, its colour map in the
// colour table, until a key is pressed or five seconds pass, then puts the
// video mode back as it found it.
//
// The picture is decoded as it is read, row by row straight into video
// memory, so the program holds neither the file nor the picture. The colour
// table is black while the rows arrive and gets the picture's colours at the
// end, so the picture appears at once.
//
// When standard input is not the console the picture is drawn once and the
// program ends at once.
#include "issue/programs/dos/machine.h"
#include "issue/lib/ilbm.h"

#ifndef PICTURE_FILE
#error "PICTURE_FILE names the picture this program shows"
#endif

namespace {

enum : uint32_t { ShowTicks = 91 };  // five seconds of 18.2 ticks

uint8_t Palette[PaletteSize];

int32_t ReadFile(void* context, uint8_t* bytes, int32_t count) {
  uint16_t handle = *static_cast<uint16_t*>(context);
  if (count > 0x4000) count = 0x4000;
  uint16_t got;
  return DosRead(handle, bytes, static_cast<uint16_t>(count), &got) == 0 ? got : 0;
}

void DrawRow(void*, int32_t y, const uint8_t* row) {
  CopyToSegment(machine::GraphicsSegment, static_cast<uint16_t>(y * PictureWidth), row, PictureWidth);
}

void Wait() {
  uint32_t start = machine::Ticks();
  while (machine::Ticks() - start < ShowTicks) {
    if (machine::KeyWaiting()) {
      machine::NextKey();
      return;
    }
    // Nothing to do until the next interrupt.
    asm volatile("hlt");
  }
}

}  // namespace

void DosEntry() {
  uint16_t handle;
  if (DosOpen(PICTURE_FILE, &handle) != 0) {
    DosPrint(PICTURE_FILE ": cannot be opened\r\n");
    DosExit(1);
  }
  uint8_t mode = machine::VideoMode();
  machine::SetVideoMode(machine::GraphicsMode);
  machine::SetColours(Palette, 0, 256);  // still all zero: black
  IlbmResult result =
      DecodePicture(IlbmInput{ReadFile, &handle}, IlbmOutput{DrawRow, nullptr}, Palette, nullptr);
  (void)DosClose(handle);
  if (result == IlbmOk) {
    for (int32_t i = 0; i < PaletteSize; i++) Palette[i] = static_cast<uint8_t>(Palette[i] >> 2);
    machine::SetColours(Palette, 0, 256);
    if (StandardInputIsConsole()) Wait();
  }
  machine::SetVideoMode(mode);
  if (result != IlbmOk) {
    DosPrint(PICTURE_FILE ": not a picture this program can show\r\n");
    DosExit(1);
  }
  DosExit(0);
}
