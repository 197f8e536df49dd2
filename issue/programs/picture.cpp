// The opening and the closing program on POSIX and on Windows (EIGHT.EXE
// and 82.EXE): shows one of the issue's pictures on the console until a key
// is pressed or a few seconds pass.
//
// A terminal that answers the device-attributes question with sixel
// graphics gets the picture as sixels, scaled by whole steps to fill the
// terminal where it tells its cells' size in pixels. Anywhere
// else each character cell shows two pixel rows with the upper-half block:
// its foreground is the upper pixel, its background the lower, in 24-bit
// colour where the console takes it and as the nearest of the 256-colour
// palette otherwise, scaled to the console, keeping its shape, and
// centred. Scaled down, the picture's lettering cannot be read, so its
// words (from the picture's annotation) are written as text below it.
//
// Without the console on standard input the picture is drawn once in half
// blocks, below a cleared screen, and the program ends at once. Under
// NO_COLOR what the picture shows and its words are written in its place,
// centred. Where the output is plain text (not a console, TERM=dumb) it
// writes the picture's one-line description instead.
#include "issue/programs/console.h"
#include "issue/lib/ilbm.h"

#ifndef PICTURE_FILE
#error "PICTURE_FILE names the picture this program shows"
#endif

namespace {

constexpr int32_t ShowMilliseconds = 5000;
uint8_t File[PictureFileCapacity];
uint8_t Pixels[PictureWidth * PictureHeight];
uint8_t Palette[PaletteSize];
uint8_t AnnotationBytes[AnnotationCapacity];
IlbmAnnotation Annotation;       // set up by Load: no initialised writable data without a C run-time
constexpr int32_t MaxScale = 8;  // the largest whole step a picture is scaled by
char Dots[PictureWidth * MaxScale];

void StoreRow(void*, int32_t y, const uint8_t* row) {
  for (int32_t x = 0; x < PictureWidth; x++) Pixels[y * PictureWidth + x] = row[x];
}

const char* Reason(IlbmResult result) {
  switch (result) {
    case IlbmOk: return "fine";
    case IlbmNotForm: return "not an IFF FORM PBM picture";
    case IlbmTruncated: return "the picture ends early";
    case IlbmBadHeader: return "the picture has no usable BMHD";
    case IlbmUnsupported: return "not a 320 x 200 picture of 256 colours";
    case IlbmBadRun: return "a run of the picture reaches past its row";
    case IlbmNoBody: return "the picture has no BODY";
  }
  return "unreadable";
}

bool Load() {
  int32_t size = LoadFile(PICTURE_FILE, File, PictureFileCapacity);
  if (size < 0) {
    ConsoleComplain(PICTURE_FILE, nullptr);
    return false;
  }
  IlbmMemory memory = {File, size, 0};
  Annotation = IlbmAnnotation{AnnotationBytes, AnnotationCapacity, 0};
  IlbmResult result =
      DecodePicture(IlbmInput{ReadIlbmMemory, &memory}, IlbmOutput{StoreRow, nullptr}, Palette, &Annotation);
  if (result != IlbmOk) {
    ConsoleComplain(PICTURE_FILE, Reason(result));
    return false;
  }
  return true;
}

int32_t Distance(int32_t a, int32_t b) { return a < b ? b - a : a - b; }

// The nearest colour of the 256-colour palette's 6 x 6 x 6 cube and grey
// ramp (the first 16 are left out: terminals change them with their theme).
int32_t Nearest256(int32_t r, int32_t g, int32_t b) {
  static const int32_t Levels[6] = {0, 95, 135, 175, 215, 255};
  int32_t level[3];
  const int32_t value[3] = {r, g, b};
  for (int32_t k = 0; k < 3; k++) {
    level[k] = 0;
    for (int32_t i = 1; i < 6; i++) {
      if (Distance(Levels[i], value[k]) < Distance(Levels[level[k]], value[k])) level[k] = i;
    }
  }
  int32_t cube = 0, greyDistance = 0;
  int32_t grey = (r + g + b) / 3;
  int32_t step = grey < 8 ? 0 : grey > 238 ? 23 : (grey - 8 + 5) / 10;
  int32_t greyValue = 8 + 10 * step;
  for (int32_t k = 0; k < 3; k++) {
    cube += (Levels[level[k]] - value[k]) * (Levels[level[k]] - value[k]);
    greyDistance += (greyValue - value[k]) * (greyValue - value[k]);
  }
  if (greyDistance < cube) return 232 + step;
  return 16 + 36 * level[0] + 6 * level[1] + level[2];
}

// The SGR parameters for palette colour `index` as foreground (38) or
// background (48).
void OutColour(int32_t ground, int32_t index, bool trueColour) {
  const uint8_t* rgb = Palette + 3 * index;
  OutNumber(ground);
  if (trueColour) {
    Out(";2;");
    OutNumber(rgb[0]);
    Out(";");
    OutNumber(rgb[1]);
    Out(";");
    OutNumber(rgb[2]);
  } else {
    Out(";5;");
    OutNumber(Nearest256(rgb[0], rgb[1], rgb[2]));
  }
}

// Writes line `index` of the annotation, printable ASCII only, at most
// `room` characters; returns how many it wrote (0 past the last line).
int32_t OutAnnotation(int32_t index, int32_t room) {
  const uint8_t* text;
  int32_t length = AnnotationLine(&Annotation, index, &text);
  if (length > room) length = room;
  for (int32_t i = 0; i < length; i++) OutUnit(text[i] >= 32 && text[i] < 127 ? text[i] : '?');
  return length < 0 ? 0 : length;
}

bool HasLine(int32_t index) {
  const uint8_t* text;
  return AnnotationLine(&Annotation, index, &text) > 0;
}

// The picture's words on one line, " - " between them: their length, and
// the first `room` characters of them written.
int32_t WordsLength() {
  int32_t length = 0;
  const uint8_t* text;
  for (int32_t i = 1; HasLine(i); i++) length += (i > 1 ? 3 : 0) + AnnotationLine(&Annotation, i, &text);
  return length;
}

void OutWords(int32_t room) {
  for (int32_t i = 1; room > 0 && HasLine(i); i++) {
    if (i > 1) {
      Out(room >= 3 ? " - " : room == 2 ? " -" : " ");
      room -= 3;
    }
    if (room > 0) room -= OutAnnotation(i, room);
  }
}

// The one-line description for plain output, on a line of its own after
// the launcher's waiting line.
void OutDescription() {
  OutLineEnd();
  Out(PICTURE_FILE ": ");
  if (OutAnnotation(0, AnnotationCapacity) == 0) Out("a picture");
  for (int32_t i = 1; HasLine(i); i++) {
    Out(i == 1 ? ", lettered \"" : "\", \"");
    OutAnnotation(i, AnnotationCapacity);
  }
  if (HasLine(1)) Out("\"");
  Out(" (");
  OutNumber(PictureWidth);
  Out(" x ");
  OutNumber(PictureHeight);
  Out(" pixels)");
  OutLineEnd();
}

// Draws the picture in half blocks on a console of `columns` x `rows`
// cells, with its words below it when it is scaled down. Returns the row
// below the picture and its words.
int32_t Draw(int32_t columns, int32_t rows) {
  bool trueColour = ConsoleTrueColour();
  int32_t words = WordsLength();
  PicturePlace place = PlacePicture(columns, rows, words > 0);
  int32_t width = place.Width, cellRows = place.CellRows, left = place.Left, top = place.Top;
  int32_t height = 2 * cellRows;  // in pixels
  Out("\x1b[0m\x1b[2J");
  for (int32_t row = 0; row < cellRows; row++) {
    OutMoveTo(top + row, left);
    int32_t lastUpper = -1, lastLower = -1;
    for (int32_t x = 0; x < width; x++) {
      int32_t sx = x * PictureWidth / width;
      int32_t upper = Pixels[(2 * row * PictureHeight / height) * PictureWidth + sx];
      int32_t lower = Pixels[((2 * row + 1) * PictureHeight / height) * PictureWidth + sx];
      if (upper != lastUpper || lower != lastLower) {
        Out("\x1b[");
        OutColour(38, upper, trueColour);
        Out(";");
        OutColour(48, lower, trueColour);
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
  OutMoveTo(top + cellRows, (columns - words) / 2);
  Out("\x1b[1m");
  OutWords(words);
  Out("\x1b[0m");
  return top + cellRows + 1;
}

// Writes `length` characters of what `out` writes, centred on row `row` of
// a console `columns` wide and cut to it.
void OutCentred(int32_t row, int32_t columns, int32_t length) {
  OutMoveTo(row, length < columns ? (columns - length) / 2 : 0);
}

// Without colours: what the picture shows and, in bold, its words, centred
// on the screen. Returns the row below them.
int32_t DrawWords(int32_t columns, int32_t rows) {
  const uint8_t* text;
  int32_t shows = AnnotationLine(&Annotation, 0, &text);
  int32_t words = WordsLength();
  int32_t top = rows > 3 ? rows / 2 - 1 : 0;
  Out("\x1b[0m\x1b[2J");
  if (shows > 0) {
    OutCentred(top, columns, shows);
    OutAnnotation(0, columns);
  }
  if (words > 0) {
    OutCentred(top + 2, columns, words);
    Out("\x1b[1m");
    OutWords(words < columns ? words : columns);
    Out("\x1b[0m");
  }
  return top + 3;
}

// Writes a band's dots for one colour, runs of four or more as "!" count,
// character; the dots that paint nothing at the end are left out.
void OutDots(int32_t count) {
  while (count > 0 && Dots[count - 1] == '?') count--;
  for (int32_t at = 0; at < count;) {
    int32_t run = 1;
    while (at + run < count && Dots[at + run] == Dots[at]) run++;
    char dot[2] = {Dots[at], 0};
    if (run >= 4) {
      Out("!");
      OutNumber(run);
      Out(dot);
    } else {
      for (int32_t k = 0; k < run; k++) Out(dot);
    }
    at += run;
  }
}

// The picture as sixel graphics, each pixel `scale` dots square: every
// colour of the map in a register, the dots in bands of six rows, each
// colour of a band painted over the others (background select 1: dots
// left out keep what is there).
void OutSixel(int32_t scale) {
  int32_t width = PictureWidth * scale, height = PictureHeight * scale;
  Out("\x1bP0;1;0q\"1;1;");
  OutNumber(width);
  Out(";");
  OutNumber(height);
  bool used[256] = {};
  for (uint8_t p : Pixels) used[p] = true;
  for (int32_t i = 0; i < 256; i++) {
    if (!used[i]) continue;
    Out("#");
    OutNumber(i);
    Out(";2");
    for (int32_t k = 0; k < 3; k++) {
      Out(";");
      OutNumber((Palette[3 * i + k] * 100 + 127) / 255);
    }
  }
  for (int32_t y = 0; y < height; y += 6) {
    int32_t band = height - y < 6 ? height - y : 6;
    bool inBand[256] = {};
    for (int32_t r = 0; r < band; r++) {
      const uint8_t* row = Pixels + (y + r) / scale * PictureWidth;
      for (int32_t x = 0; x < PictureWidth; x++) inBand[row[x]] = true;
    }
    for (int32_t c = 0; c < 256; c++) {
      if (!inBand[c]) continue;
      for (int32_t x = 0; x < PictureWidth; x++) {
        int32_t bits = 0;
        for (int32_t r = 0; r < band; r++) {
          if (Pixels[(y + r) / scale * PictureWidth + x] == c) bits |= 1 << r;
        }
        for (int32_t k = 0; k < scale; k++) Dots[x * scale + k] = static_cast<char>(63 + bits);
      }
      Out("#");
      OutNumber(c);
      OutDots(width);
      Out("$");
    }
    Out("-");
  }
  Out("\x1b\\");
}

// Draws the picture as sixels. Where the terminal tells its cell size, as
// large as whole steps let it fill the screen (a row kept free below, so
// that nothing scrolls) and centred; elsewhere a pixel for a pixel at the
// top left.
void DrawSixel(int32_t columns, int32_t rows) {
  int32_t row = 0, column = 0, scale = 1;
  int32_t cellWidth, cellHeight;
  if (ConsoleCellPixels(&cellWidth, &cellHeight)) {
    int32_t across = columns * cellWidth / PictureWidth;
    int32_t down = (rows - 1) * cellHeight / PictureHeight;
    scale = across < down ? across : down;
    if (scale < 1) scale = 1;
    if (scale > MaxScale) scale = MaxScale;
    int32_t cellsAcross = (PictureWidth * scale + cellWidth - 1) / cellWidth;
    int32_t cellsDown = (PictureHeight * scale + cellHeight - 1) / cellHeight;
    if (cellsAcross < columns) column = (columns - cellsAcross) / 2;
    if (cellsDown < rows) row = (rows - cellsDown) / 2;
  }
  Out("\x1b[0m\x1b[2J");
  OutMoveTo(row, column);
  OutSixel(scale);
}

void DrawPicture(bool sixel, int32_t columns, int32_t rows) {
  if (!ConsoleColour()) {
    DrawWords(columns, rows);
  } else if (sixel) {
    DrawSixel(columns, rows);
  } else {
    Draw(columns, rows);
  }
  ConsoleFlush();
}

}  // namespace

int32_t ProgramMain() {
  if (!Load()) return 1;
  if (ConsolePlain()) {
    OutDescription();
    return 0;
  }
  int32_t columns, rows;
  ConsoleSize(&columns, &rows);
  if (!ConsoleInteractive()) {
    // The last row stays free for the cursor, so nothing scrolls.
    int32_t below = ConsoleColour() ? Draw(columns, rows > 1 ? rows - 1 : 1) : DrawWords(columns, rows - 1);
    OutMoveTo(below, 0);
    return 0;
  }

  ConsoleEnter();
  bool sixel = ConsoleColour() && ConsoleSixel();
  DrawPicture(sixel, columns, rows);
  int64_t deadline = ConsoleMilliseconds() + ShowMilliseconds;
  for (;;) {
    int64_t left = deadline - ConsoleMilliseconds();
    if (left <= 0) break;
    PagerKey key;
    if (ConsoleReadKey(static_cast<int32_t>(left), &key)) break;
    if (ConsoleResized()) {
      ConsoleSize(&columns, &rows);
      DrawPicture(sixel, columns, rows);
    }
  }
  ConsoleLeave();
  return 0;
}
