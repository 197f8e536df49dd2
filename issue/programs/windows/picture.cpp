// The opening and the closing program on Windows (EIGHT.EXE and 82.EXE):
// shows one of the pictures in the console until a key is pressed
// or a few seconds pass.
//
// Each character cell shows two pixel rows with the upper-half block: its
// foreground is the upper pixel, its background the lower, in 24-bit
// colour through the console's virtual-terminal sequences. The picture is
// scaled to the window, keeping its shape, and centred. Scaled down, its
// lettering cannot be read, so its words (from the picture's annotation)
// are written as text below it.
//
// Without the console on standard input the picture is drawn once, below a
// cleared screen, and the program ends at once. Where the output is plain
// text (not a console, one without virtual-terminal sequences, NO_COLOR,
// TERM=dumb) it writes the picture's one-line description instead.
#include <windows.h>

#include "issue/programs/ilbm.h"
#include "issue/programs/windows/console.h"
#include "runtime/windows/runtime.h"

#ifndef PICTURE_FILE
#error "PICTURE_FILE names the picture this program shows"
#endif

namespace {

constexpr int32_t ShowMilliseconds = 5000;
constexpr int32_t FileCapacity = 256 * 1024;
constexpr int32_t AnnotationCapacity = 512;

uint8_t File[FileCapacity];
uint8_t Pixels[PictureWidth * PictureHeight];
uint8_t Palette[PaletteSize];
uint8_t AnnotationBytes[AnnotationCapacity];
IlbmAnnotation Annotation;  // set up by Load: no initialised writable data without a C run-time

void StoreRow(void*, int32_t y, const uint8_t* row) {
  for (int32_t x = 0; x < PictureWidth; x++) Pixels[y * PictureWidth + x] = row[x];
}

bool Load() {
  int32_t size = LoadFile(PICTURE_FILE, File, FileCapacity);
  if (size < 0) {
    Out(PICTURE_FILE ": cannot be opened\r\n");
    return false;
  }
  IlbmMemory memory = {File, size, 0};
  Annotation = IlbmAnnotation{AnnotationBytes, AnnotationCapacity, 0};
  if (DecodePicture(IlbmInput{ReadIlbmMemory, &memory}, IlbmOutput{StoreRow, nullptr}, Palette,
                    &Annotation) != IlbmOk) {
    Out(PICTURE_FILE ": not a picture this program can show\r\n");
    return false;
  }
  return true;
}

// Writes line `index` of the annotation, printable ASCII only, at most
// `room` characters; returns how many it wrote, -1 past the last line.
int32_t OutAnnotation(int32_t index, int32_t room) {
  const uint8_t* text;
  int32_t length = AnnotationLine(&Annotation, index, &text);
  if (length > room) length = room;
  for (int32_t i = 0; i < length; i++) OutUnit(text[i] >= 32 && text[i] < 127 ? text[i] : '?');
  return length;
}

// The picture's words on one line, " - " between them; their length.
int32_t WordsLength() {
  int32_t length = 0;
  const uint8_t* text;
  for (int32_t i = 1; AnnotationLine(&Annotation, i, &text) > 0; i++) {
    length += (i > 1 ? 3 : 0) + AnnotationLine(&Annotation, i, &text);
  }
  return length;
}

void OutWords(int32_t room) {
  const uint8_t* text;
  for (int32_t i = 1; room > 0 && AnnotationLine(&Annotation, i, &text) > 0; i++) {
    if (i > 1) {
      Out(room >= 3 ? " - " : "");
      room -= 3;
    }
    if (room > 0) room -= OutAnnotation(i, room);
  }
}

// The one-line description for plain output.
void OutDescription() {
  Out(PICTURE_FILE ": ");
  if (OutAnnotation(0, AnnotationCapacity) <= 0) Out("a picture");
  const uint8_t* text;
  for (int32_t i = 1; AnnotationLine(&Annotation, i, &text) > 0; i++) {
    Out(i == 1 ? ", lettered \"" : "\", \"");
    OutAnnotation(i, AnnotationCapacity);
  }
  if (AnnotationLine(&Annotation, 1, &text) > 0) Out("\"");
  Out(" (");
  OutNumber(PictureWidth);
  Out(" x ");
  OutNumber(PictureHeight);
  Out(" pixels)\r\n");
}

void OutColour(int32_t ground, int32_t index) {
  const uint8_t* rgb = Palette + 3 * index;
  OutNumber(ground);
  Out(";2;");
  OutNumber(rgb[0]);
  Out(";");
  OutNumber(rgb[1]);
  Out(";");
  OutNumber(rgb[2]);
}

void MoveTo(int32_t row, int32_t column) {
  Out("\x1b[");
  OutNumber(row + 1);
  Out(";");
  OutNumber(column + 1);
  Out("H");
}

// Draws the picture on a window of `columns` x `rows` cells, with its
// words below it when it is scaled down. Returns the row below the picture
// and its words.
int32_t Draw(int32_t columns, int32_t rows) {
  int32_t words = WordsLength();
  PicturePlace place = PlacePicture(columns, rows, words > 0);
  int32_t width = place.Width, cellRows = place.CellRows, left = place.Left, top = place.Top;
  int32_t height = 2 * cellRows;  // in pixels
  Out("\x1b[0m\x1b[2J");
  for (int32_t row = 0; row < cellRows; row++) {
    MoveTo(top + row, left);
    int32_t lastUpper = -1, lastLower = -1;
    for (int32_t x = 0; x < width; x++) {
      int32_t sx = x * PictureWidth / width;
      int32_t upper = Pixels[(2 * row * PictureHeight / height) * PictureWidth + sx];
      int32_t lower = Pixels[((2 * row + 1) * PictureHeight / height) * PictureWidth + sx];
      if (upper != lastUpper || lower != lastLower) {
        Out("\x1b[");
        OutColour(38, upper);
        Out(";");
        OutColour(48, lower);
        Out("m");
        lastUpper = upper;
        lastLower = lower;
      }
      OutUnit(0x2580);  // upper half block
    }
    Out("\x1b[0m");
  }
  if (place.Caption == 0) return top + cellRows;
  if (words > columns) words = columns;
  MoveTo(top + cellRows, (columns - words) / 2);
  Out("\x1b[1m");
  OutWords(words);
  Out("\x1b[0m");
  return top + cellRows + 1;
}

}  // namespace

void WindowsEntry() {
  if (!Load()) Finish(1);
  if (ConsolePlain()) {
    OutDescription();
    Finish(0);
  }
  int32_t columns, rows;
  ConsoleSize(&columns, &rows);
  if (!ConsoleInteractive()) {
    // The last row stays free for the cursor, so nothing scrolls.
    int32_t below = Draw(columns, rows > 1 ? rows - 1 : 1);
    MoveTo(below, 0);
    Finish(0);
  }

  ConsoleEnter();
  Draw(columns, rows);
  ConsoleFlush();
  ULONGLONG deadline = GetTickCount64() + ShowMilliseconds;
  for (;;) {
    ULONGLONG now = GetTickCount64();
    if (now >= deadline) break;
    PagerKey key;
    if (ConsoleReadKey(static_cast<int32_t>(deadline - now), &key)) break;
    if (ConsoleResized()) {
      ConsoleSize(&columns, &rows);
      Draw(columns, rows);
      ConsoleFlush();
    }
  }
  Finish(0);
}
