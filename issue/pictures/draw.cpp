// drawpicture: draws the two pictures, so that no artwork has to be
// carried in the sources.
//
//   drawpicture chick|l3 OUT.ppm
//
// chick opens the issue: a chick in a field at sunrise, with the issue's
// name. l3 closes it: the same field at night. Each picture carries its
// annotation: a line that says what it shows, then the words it is
// lettered with, a line each (the programs show them as text where the
// picture is too small to read). Both are 320 x 200 and keep
// under 256 colours, so lbmencode can turn them into the pictures.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "issue/lib/font.h"
#include "issue/tools/files.h"
#include "issue/tools/pictures.h"

namespace {

using pictures::Image;
using pictures::Rgb;

constexpr int Width = 320;
constexpr int Height = 200;

Image Canvas() {
  Image image;
  image.Width = Width;
  image.Height = Height;
  image.Pixels.assign(Width * Height, Rgb{0, 0, 0});
  return image;
}

void Plot(Image* image, int x, int y, Rgb colour) {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return;
  image->Pixels[y * Width + x] = colour;
}

// Blends from `a` to `b` in `steps` levels; `t` from 0 to 1. Few levels keep
// the colour count down and give the long runs ByteRun1 packs well.
Rgb Blend(Rgb a, Rgb b, double t, int steps) {
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  double level = std::floor(t * (steps - 1) + 0.5) / (steps - 1);
  auto mix = [level](uint8_t p, uint8_t q) { return static_cast<uint8_t>(std::lround(p + (q - p) * level)); };
  return {mix(a.Red, b.Red), mix(a.Green, b.Green), mix(a.Blue, b.Blue)};
}

void Sky(Image* image, Rgb top, Rgb bottom, int horizon) {
  for (int y = 0; y < horizon; y++) {
    Rgb c = Blend(top, bottom, static_cast<double>(y) / horizon, 24);
    for (int x = 0; x < Width; x++) Plot(image, x, y, c);
  }
}

// An ellipse shaded from `dark` at its lower right to `light` at its upper
// left, in `steps` levels.
void Ellipse(Image* image, double cx, double cy, double rx, double ry, Rgb light, Rgb dark, int steps) {
  for (int y = static_cast<int>(cy - ry); y <= static_cast<int>(cy + ry) + 1; y++) {
    for (int x = static_cast<int>(cx - rx); x <= static_cast<int>(cx + rx) + 1; x++) {
      double dx = (x - cx) / rx;
      double dy = (y - cy) / ry;
      if (dx * dx + dy * dy > 1) continue;
      double t = ((dx + dy) * 0.5 + 1) / 2;
      Plot(image, x, y, steps > 1 ? Blend(light, dark, t, steps) : light);
    }
  }
}

void Triangle(Image* image, double x0, double y0, double x1, double y1, double x2, double y2, Rgb colour) {
  auto side = [](double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
  };
  for (int y = 0; y < Height; y++) {
    for (int x = 0; x < Width; x++) {
      double a = side(x0, y0, x1, y1, x, y);
      double b = side(x1, y1, x2, y2, x, y);
      double c = side(x2, y2, x0, y0, x, y);
      if ((a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0)) Plot(image, x, y, colour);
    }
  }
}

void Line(Image* image, int x0, int y0, int x1, int y1, int thickness, Rgb colour) {
  int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= steps; i++) {
    int x = x0 + (steps ? (x1 - x0) * i / steps : 0);
    int y = y0 + (steps ? (y1 - y0) * i / steps : 0);
    for (int k = 0; k < thickness; k++) Plot(image, x + k, y, colour);
  }
}

// Rolling ground from `top` down, its edge a sum of slow waves.
void Hills(Image* image, int top, double height, double phase, Rgb near, Rgb far) {
  for (int x = 0; x < Width; x++) {
    double edge = top + height * (std::sin(x / 37.0 + phase) * 0.6 + std::sin(x / 13.0 + phase * 2) * 0.25);
    for (int y = static_cast<int>(edge); y < Height; y++) {
      Plot(image, x, y, Blend(far, near, (y - edge) / (Height - top + height), 8));
    }
  }
}

// Writes `text` in the letters, each dot `scale` pixels square,
// the cell's top left at (x, y), with a shadow half a dot down and to the
// right when `shadow` differs from `ink`.
void Text(Image* image, int x, int y, const char* text, int scale, Rgb ink, Rgb shadow) {
  for (int pass = 0; pass < 2; pass++) {
    int offset = pass == 0 ? scale / 2 + 1 : 0;
    if (pass == 0 && shadow == ink) continue;
    Rgb colour = pass == 0 ? shadow : ink;
    int at = x;
    for (const char* p = text; *p; p++, at += FontWidth * scale) {
      int c = static_cast<unsigned char>(*p) - FontFirst;
      if (c < 0 || c >= FontCount) continue;
      for (int row = 0; row < FontRows; row++) {
        for (int col = 0; col < FontWidth; col++) {
          if (!(Font.Rows[c][row] & (0x80 >> col))) continue;
          for (int dy = 0; dy < scale; dy++) {
            for (int dx = 0; dx < scale; dx++) {
              Plot(image, at + col * scale + dx + offset, y + row * scale + dy + offset, colour);
            }
          }
        }
      }
    }
  }
}

// The chick itself, standing at (cx, cy), the middle of its body.
void Chick(Image* image, double cx, double cy, bool asleep) {
  const Rgb yellow{255, 226, 64}, shade{214, 150, 20}, orange{240, 128, 16}, black{24, 16, 8};
  Line(image, static_cast<int>(cx - 14), static_cast<int>(cy + 30), static_cast<int>(cx - 18),
       static_cast<int>(cy + 46), 3, orange);
  Line(image, static_cast<int>(cx + 10), static_cast<int>(cy + 30), static_cast<int>(cx + 12),
       static_cast<int>(cy + 46), 3, orange);
  Line(image, static_cast<int>(cx - 28), static_cast<int>(cy + 46), static_cast<int>(cx - 12),
       static_cast<int>(cy + 46), 1, orange);
  Line(image, static_cast<int>(cx + 4), static_cast<int>(cy + 46), static_cast<int>(cx + 20),
       static_cast<int>(cy + 46), 1, orange);
  Ellipse(image, cx, cy, 40, 34, yellow, shade, 6);
  Ellipse(image, cx + 4, cy - 44, 25, 23, yellow, shade, 6);
  // The wing, folded.
  Ellipse(image, cx - 10, cy + 2, 22, 14, Rgb{236, 190, 40}, shade, 3);
  Triangle(image, cx + 27, cy - 50, cx + 27, cy - 38, cx + 44, cy - 44, orange);
  if (asleep) {
    Line(image, static_cast<int>(cx + 8), static_cast<int>(cy - 48), static_cast<int>(cx + 18),
         static_cast<int>(cy - 48), 1, black);
  } else {
    Ellipse(image, cx + 13, cy - 50, 4, 5, black, black, 1);
    Plot(image, static_cast<int>(cx + 12), static_cast<int>(cy - 52), Rgb{255, 255, 255});
  }
}

Image DrawChick() {
  Image image = Canvas();
  Sky(&image, Rgb{40, 48, 120}, Rgb{252, 176, 120}, 150);
  Ellipse(&image, 256, 128, 30, 30, Rgb{255, 250, 200}, Rgb{255, 200, 90}, 4);
  Hills(&image, 138, 10, 0.5, Rgb{40, 110, 30}, Rgb{90, 150, 60});
  // Blades of grass, in a fixed pattern so every build draws the same.
  for (int x = 3; x < Width; x += 7) {
    int y = 186 + (x * 7919 % 11);
    Line(&image, x, y, x + 2, y - 6 - x % 5, 1, Rgb{24, 80, 20});
  }
  Chick(&image, 150, 136, false);
  Text(&image, 12, 0, "tolvreen", 3, Rgb{255, 255, 255}, Rgb{60, 40, 90});
  Text(&image, 14, 40, "the sample issue", 2, Rgb{255, 232, 150}, Rgb{60, 40, 90});
  image.Annotation = "a chick in a field at sunrise\ntolvreen\nthe sample issue";
  return image;
}

Image DrawNight() {
  Image image = Canvas();
  Sky(&image, Rgb{4, 4, 24}, Rgb{24, 30, 80}, 150);
  for (int i = 0; i < 60; i++) {
    int x = (i * 73 + 11) % Width;
    int y = (i * 37 + 5) % 120;
    Plot(&image, x, y, i % 3 ? Rgb{200, 200, 230} : Rgb{255, 255, 255});
  }
  // A crescent: the moon's disc less the disc that hides it, so the sky
  // shows through where it is hidden.
  for (int y = 20; y <= 60; y++) {
    for (int x = 40; x <= 80; x++) {
      bool moon = (x - 60) * (x - 60) + (y - 40) * (y - 40) <= 18 * 18;
      bool hidden = (x - 68) * (x - 68) + (y - 34) * (y - 34) <= 16 * 16;
      if (moon && !hidden) Plot(&image, x, y, Rgb{240, 240, 210});
    }
  }
  Hills(&image, 138, 10, 0.5, Rgb{8, 30, 16}, Rgb{20, 50, 30});
  Chick(&image, 250, 136, true);
  Text(&image, 24, 56, "the end", 3, Rgb{255, 255, 255}, Rgb{0, 0, 0});
  Text(&image, 12, 108, "see you in the next issue", 1, Rgb{180, 190, 255}, Rgb{180, 190, 255});
  image.Annotation = "the same field at night, the chick asleep\nthe end\nsee you in the next issue";
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "chick") != 0 && std::strcmp(argv[1], "l3") != 0)) {
    std::fprintf(stderr, "usage: drawpicture chick|l3 OUT.ppm\n");
    return 2;
  }
  Image image = std::strcmp(argv[1], "chick") == 0 ? DrawChick() : DrawNight();
  std::string error;
  if (!files::Write(argv[2], pictures::FormatPpm(image), &error)) return files::Fail(argv[2], error);
  return 0;
}
