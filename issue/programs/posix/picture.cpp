// The opening and the closing program on POSIX (EIGHT.EXE and 82.EXE): shows
// one of the pictures in the terminal until a key is pressed or a
// few seconds pass.
//
// Each character cell shows two pixel rows with the upper-half block: its
// foreground is the upper pixel, its background the lower. Colours are sent
// in 24-bit form when COLORTERM says the terminal takes them, and as the
// nearest of the 256-colour palette otherwise. The picture is scaled to the
// terminal, keeping its shape, and centred.
//
// Without a terminal on standard input the picture is drawn once, below a
// cleared screen, and the program ends at once; without one on standard
// output it says what it would have shown.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "issue/programs/ilbm.h"
#include "issue/programs/posix/terminal.h"

#ifndef PICTURE_FILE
#error "PICTURE_FILE names the picture this program shows"
#endif

namespace {

constexpr int ShowMilliseconds = 5000;

uint8_t Pixels[PictureWidth * PictureHeight];
uint8_t Palette[PaletteSize];

struct Memory {
  const uint8_t* Bytes;
  int32_t Size;
  int32_t At;
};

int32_t ReadMemory(void* context, uint8_t* bytes, int32_t count) {
  Memory* m = static_cast<Memory*>(context);
  int32_t n = m->Size - m->At < count ? m->Size - m->At : count;
  memcpy(bytes, m->Bytes + m->At, static_cast<size_t>(n));
  m->At += n;
  return n;
}

void StoreRow(void*, int32_t y, const uint8_t* row) {
  memcpy(Pixels + y * PictureWidth, row, PictureWidth);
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
  Memory memory = {reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), 0};
  IlbmResult result = DecodePicture(IlbmInput{ReadMemory, &memory}, IlbmOutput{StoreRow, nullptr}, Palette);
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

// Draws the picture on a terminal of `columns` x `rows` cells. Returns the
// row below the picture.
int Draw(int columns, int rows) {
  bool trueColour = TrueColour();
  // Width and height in terminal pixels (half cells), the picture's 8:5
  // kept; never more than the terminal holds.
  int width = columns;
  if (width * PictureHeight > rows * 2 * PictureWidth) width = rows * 2 * PictureWidth / PictureHeight;
  if (width < 1) width = 1;
  int cellRows = (width * PictureHeight / PictureWidth + 1) / 2;
  if (cellRows > rows) cellRows = rows;
  if (cellRows < 1) cellRows = 1;
  int height = 2 * cellRows;
  int left = (columns - width) / 2;
  int top = (rows - cellRows) / 2;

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
  return top + cellRows;
}

long Now() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

}  // namespace

int main(int, char** argv) {
  if (!Load(argv[0])) return 1;
  if (!terminal::Drawable()) {
    printf("%s: a picture of %d x %d pixels, for a terminal\n", PICTURE_FILE, PictureWidth, PictureHeight);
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
  Draw(columns, rows);
  terminal::Flush();
  long deadline = Now() + ShowMilliseconds;
  for (;;) {
    long left = deadline - Now();
    if (left <= 0) break;
    PagerKey key;
    if (terminal::ReadKey(static_cast<int>(left), &key)) break;
    if (terminal::Resized()) {
      terminal::Size(&columns, &rows);
      Draw(columns, rows);
      terminal::Flush();
    }
  }
  terminal::Leave();
  return 0;
}
