// Pictures for the issue's host tools: true-colour images read from and
// written to binary PPM (P6, 8 bits a channel), and their conversion to the
// IFF FORM PBM files the issue's programs show (320 x 200, 256 colours,
// ByteRun1).
#ifndef ISSUE_TOOLS_PICTURES_H
#define ISSUE_TOOLS_PICTURES_H

#include <cstdint>
#include <string>
#include <vector>

namespace pictures {

struct Rgb {
  uint8_t Red, Green, Blue;
  bool operator==(const Rgb& other) const {
    return Red == other.Red && Green == other.Green && Blue == other.Blue;
  }
};

// An image's annotation: what it shows, in one line, then the words it is
// lettered with, one line each; lines end with LF (none after the last).
struct Image {
  int Width = 0;
  int Height = 0;
  std::vector<Rgb> Pixels;  // rows from the top, Width pixels a row
  std::string Annotation;
};

// An image of at most 256 colours: colour numbers and the map.
struct Indexed {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;
  std::vector<Rgb> Palette;
  std::string Annotation;
};

// Parses a P6 file with a maximum value of 255; false with `error` set on
// anything else. The header's comment lines ("# " and the text) make the
// annotation; FormatPpm writes the annotation so.
bool ParsePpm(const std::string& bytes, Image* image, std::string* error);
std::string FormatPpm(const Image& image);

// Numbers the colours of `image` in the order they first appear; false when
// it has more than 256.
bool Index(const Image& image, Indexed* indexed, std::string* error);

// One row compressed with ByteRun1: runs of two or more equal bytes as
// (257 - n, byte), everything else as literals (n - 1, n bytes), each at
// most 128 long.
std::string ByteRun1(const uint8_t* row, int count);

// The IFF FORM PBM file of `picture`: BMHD (8 planes, no mask, ByteRun1,
// aspect 5:6 as the 320 x 200 screen shows it), CMAP of 256 colours (those
// not in the palette black), the annotation as ANNO when there is one, BODY.
std::string EncodePbm(const Indexed& picture);

}  // namespace pictures

#endif
