// The opening and the closing program on POSIX (EIGHT.EXE and 82.EXE): shows
// one of the issue's pictures in the terminal until a key is pressed or a
// few seconds pass.
//
// A terminal that answers the device-attributes question with sixel
// graphics gets the picture at its own size, a pixel for a pixel. Anywhere
// else each character cell shows two pixel rows with the upper-half block:
// its foreground is the upper pixel, its background the lower, in 24-bit
// colour when COLORTERM says the terminal takes it and as the nearest of the
// 256-colour palette otherwise, scaled to the terminal, keeping its shape,
// and centred. Scaled down, the picture's lettering cannot be read, so its
// words (from the picture's annotation) are written as text below it.
//
// Without a terminal on standard input the picture is drawn once in half
// blocks, below a cleared screen, and the program ends at once. Where the
// output is plain text (not a terminal, NO_COLOR, TERM=dumb) it writes the
// picture's one-line description instead.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "issue/programs/ilbm.h"
#include "issue/programs/posix/plain.h"
#include "issue/programs/posix/terminal.h"

#ifndef PICTURE_FILE
#error "PICTURE_FILE names the picture this program shows"
#endif

namespace {

constexpr int ShowMilliseconds = 5000;
constexpr int AnnotationCapacity = 512;

uint8_t Pixels[PictureWidth * PictureHeight];
uint8_t Palette[PaletteSize];
uint8_t AnnotationBytes[AnnotationCapacity];
IlbmAnnotation Annotation = {AnnotationBytes, AnnotationCapacity, 0};

void StoreRow(void*, int32_t y, const uint8_t* row) { memcpy(Pixels + y * PictureWidth, row, PictureWidth); }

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

bool Load(const char* program) {
  std::string bytes;
  int fd = open(PICTURE_FILE, O_RDONLY);
  if (fd >= 0) {
    char piece[8192];
    ssize_t n;
    while ((n = read(fd, piece, sizeof piece)) > 0) bytes.append(piece, static_cast<size_t>(n));
    close(fd);
  }
  if (fd < 0) {
    fprintf(stderr, "%s: %s: %s\n", program, PICTURE_FILE, strerror(errno));
    return false;
  }
  IlbmMemory memory = {reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), 0};
  IlbmResult result =
      DecodePicture(IlbmInput{ReadIlbmMemory, &memory}, IlbmOutput{StoreRow, nullptr}, Palette, &Annotation);
  if (result != IlbmOk) {
    fprintf(stderr, "%s: %s: %s\n", program, PICTURE_FILE, Reason(result));
    return false;
  }
  return true;
}

// The nearest colour of the 256-colour palette's 6 x 6 x 6 cube and grey
// ramp (the first 16 are left out: terminals change them with their theme).
int Nearest256(int r, int g, int b) {
  static const int Levels[6] = {0, 95, 135, 175, 215, 255};
  auto level = [](int v) {
    int best = 0;
    for (int i = 1; i < 6; i++) {
      if (abs(Levels[i] - v) < abs(Levels[best] - v)) best = i;
    }
    return best;
  };
  int lr = level(r), lg = level(g), lb = level(b);
  auto distance = [&](int pr, int pg, int pb) {
    return (pr - r) * (pr - r) + (pg - g) * (pg - g) + (pb - b) * (pb - b);
  };
  int cube = distance(Levels[lr], Levels[lg], Levels[lb]);
  int grey = (r + g + b) / 3;
  int step = grey < 8 ? 0 : grey > 238 ? 23 : (grey - 8 + 5) / 10;
  int greyValue = 8 + 10 * step;
  if (distance(greyValue, greyValue, greyValue) < cube) return 232 + step;
  return 16 + 36 * lr + 6 * lg + lb;
}

bool TrueColour() {
  const char* c = getenv("COLORTERM");
  return c != nullptr && (strcmp(c, "truecolor") == 0 || strcmp(c, "24bit") == 0);
}

// The SGR parameters for palette colour `index` as foreground (38) or
// background (48).
std::string Colour(int ground, int index, bool trueColour) {
  const uint8_t* rgb = Palette + 3 * index;
  if (trueColour) {
    return std::to_string(ground) + ";2;" + std::to_string(rgb[0]) + ";" + std::to_string(rgb[1]) + ";" +
           std::to_string(rgb[2]);
  }
  return std::to_string(ground) + ";5;" + std::to_string(Nearest256(rgb[0], rgb[1], rgb[2]));
}

// Line `index` of the annotation (0: what the picture shows, then its
// words), printable ASCII only; empty past the last.
std::string AnnotationLine(int index) {
  std::string line;
  const uint8_t* text;
  int32_t length = ::AnnotationLine(&Annotation, index, &text);
  for (int32_t i = 0; i < length; i++)
    line += text[i] >= 32 && text[i] < 127 ? static_cast<char>(text[i]) : '?';
  return line;
}

// The picture's words on one line.
std::string Words() {
  std::string words;
  for (int i = 1; !AnnotationLine(i).empty(); i++) words += (i > 1 ? " - " : "") + AnnotationLine(i);
  return words;
}

// The one-line description for plain output.
std::string Description() {
  std::string line = std::string(PICTURE_FILE) + ": ";
  std::string shows = AnnotationLine(0);
  line += shows.empty() ? "a picture" : shows;
  for (int i = 1; !AnnotationLine(i).empty(); i++)
    line += (i == 1 ? ", lettered \"" : "\", \"") + AnnotationLine(i);
  if (!AnnotationLine(1).empty()) line += "\"";
  return line + " (" + std::to_string(PictureWidth) + " x " + std::to_string(PictureHeight) + " pixels)\n";
}

// Draws the picture in half blocks on a terminal of `columns` x `rows`
// cells, with its words below it when it is scaled down. Returns the row
// below the picture and its words.
int Draw(int columns, int rows) {
  bool trueColour = TrueColour();
  std::string words = Words();
  PicturePlace place = PlacePicture(columns, rows, !words.empty());
  int width = place.Width, cellRows = place.CellRows, left = place.Left, top = place.Top;
  int height = 2 * cellRows;  // in pixels

  std::string colour[2][256];
  for (int i = 0; i < 256; i++) {
    colour[0][i] = Colour(38, i, trueColour);
    colour[1][i] = Colour(48, i, trueColour);
  }
  terminal::Write("\x1b[0m\x1b[2J");
  for (int row = 0; row < cellRows; row++) {
    terminal::Write("\x1b[" + std::to_string(top + row + 1) + ";" + std::to_string(left + 1) + "H");
    int lastUpper = -1, lastLower = -1;
    for (int x = 0; x < width; x++) {
      int sx = x * PictureWidth / width;
      int upper = Pixels[(2 * row * PictureHeight / height) * PictureWidth + sx];
      int lower = Pixels[((2 * row + 1) * PictureHeight / height) * PictureWidth + sx];
      if (upper != lastUpper || lower != lastLower) {
        terminal::Write("\x1b[" + colour[0][upper] + ";" + colour[1][lower] + "m");
        lastUpper = upper;
        lastLower = lower;
      }
      terminal::Write("\xe2\x96\x80");  // U+2580 upper half block
    }
    terminal::Write("\x1b[0m");
  }
  if (place.Caption == 0) return top + cellRows;
  if (static_cast<int>(words.size()) > columns) words.resize(static_cast<size_t>(columns));
  int x = (columns - static_cast<int>(words.size())) / 2;
  terminal::Write("\x1b[" + std::to_string(top + cellRows + 1) + ";" + std::to_string(x + 1) + "H\x1b[1m" +
                  words + "\x1b[0m");
  return top + cellRows + 1;
}

// The picture as sixel graphics: every colour of the map in a register,
// the pixels in bands of six rows, each colour of a band painted over the
// others (background select 1: dots left out keep what is there).
std::string Sixel() {
  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(PictureWidth) + ";" + std::to_string(PictureHeight);
  bool used[256] = {};
  for (uint8_t p : Pixels) used[p] = true;
  for (int i = 0; i < 256; i++) {
    if (!used[i]) continue;
    out += "#" + std::to_string(i) + ";2";
    for (int k = 0; k < 3; k++) out += ";" + std::to_string((Palette[3 * i + k] * 100 + 127) / 255);
  }
  for (int y = 0; y < PictureHeight; y += 6) {
    int band = PictureHeight - y < 6 ? PictureHeight - y : 6;
    bool inBand[256] = {};
    for (int r = 0; r < band; r++) {
      for (int x = 0; x < PictureWidth; x++) inBand[Pixels[(y + r) * PictureWidth + x]] = true;
    }
    for (int c = 0; c < 256; c++) {
      if (!inBand[c]) continue;
      std::string dots;
      for (int x = 0; x < PictureWidth; x++) {
        int bits = 0;
        for (int r = 0; r < band; r++) {
          if (Pixels[(y + r) * PictureWidth + x] == c) bits |= 1 << r;
        }
        dots += static_cast<char>(63 + bits);
      }
      while (!dots.empty() && dots.back() == '?') dots.pop_back();
      out += "#" + std::to_string(c);
      // Runs of four or more as "!" count, character.
      for (size_t at = 0; at < dots.size();) {
        size_t run = 1;
        while (at + run < dots.size() && dots[at + run] == dots[at]) run++;
        if (run >= 4) {
          out += "!" + std::to_string(run) + dots[at];
        } else {
          out.append(run, dots[at]);
        }
        at += run;
      }
      out += "$";
    }
    out += "-";
  }
  return out + "\x1b\\";
}

// Draws the picture as sixels, centred where the terminal tells its cell
// size and at the top left otherwise.
void DrawSixel(int columns, int rows) {
  int row = 1, column = 1;
  int cellWidth, cellHeight;
  if (terminal::CellPixels(&cellWidth, &cellHeight)) {
    int across = (PictureWidth + cellWidth - 1) / cellWidth;
    int down = (PictureHeight + cellHeight - 1) / cellHeight;
    if (across < columns) column = (columns - across) / 2 + 1;
    if (down < rows) row = (rows - down) / 2 + 1;
  }
  terminal::Write("\x1b[0m\x1b[2J\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H" + Sixel());
}

long Now() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

}  // namespace

int main(int, char** argv) {
  if (!Load(argv[0])) return 1;
  if (PlainOutput()) {
    std::string line = Description();
    fputs(line.c_str(), stdout);
    return 0;
  }
  int columns, rows;
  terminal::Size(&columns, &rows);
  if (!terminal::Interactive()) {
    // The last row stays free for the cursor, so nothing scrolls.
    int below = Draw(columns, rows > 1 ? rows - 1 : 1);
    terminal::Write("\x1b[" + std::to_string(below + 1) + ";1H");
    terminal::Flush();
    return 0;
  }

  terminal::Enter();
  bool sixel = terminal::HasSixel();
  if (sixel) {
    DrawSixel(columns, rows);
  } else {
    Draw(columns, rows);
  }
  terminal::Flush();
  long deadline = Now() + ShowMilliseconds;
  for (;;) {
    long left = deadline - Now();
    if (left <= 0) break;
    PagerKey key;
    if (terminal::ReadKey(static_cast<int>(left), &key)) break;
    if (terminal::Resized()) {
      terminal::Size(&columns, &rows);
      if (sixel) {
        DrawSixel(columns, rows);
      } else {
        Draw(columns, rows);
      }
      terminal::Flush();
    }
  }
  terminal::Leave();
  return 0;
}
