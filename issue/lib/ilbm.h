// Reading the issue's pictures: IFF FORM files of type PBM (one byte a
// pixel, rows from the top), 320 x 200 pixels, 8 planes, either stored or
// ByteRun1-compressed, with a colour map. Freestanding: no library, no heap,
// so the DOS programs share it with the POSIX ones.
//
// The file is read front to back through `IlbmInput` and each decoded row is
// handed to `IlbmOutput` as soon as it is complete, so a program never holds
// the whole file or the whole picture unless it wants to.
#ifndef ISSUE_LIB_ILBM_H
#define ISSUE_LIB_ILBM_H

#include <stdint.h>

enum : int32_t {
  PictureWidth = 320,
  PictureHeight = 200,
  PaletteSize = 256 * 3,  // red, green, blue for each of the 256 colours
  // The most of a picture file, and of its annotation, that the picture
  // programs on POSIX and Windows read; a longer file ends early for them,
  // a longer annotation is cut. The tool writes none longer.
  PictureFileCapacity = 256 * 1024,
  AnnotationCapacity = 512,
};

// What DecodePicture found wrong, if anything.
enum IlbmResult : int32_t {
  IlbmOk = 0,
  IlbmNotForm,      // no "FORM" of type "PBM " at the start
  IlbmTruncated,    // the file, or a chunk, ends early
  IlbmBadHeader,    // BMHD missing before BODY, or too short
  IlbmUnsupported,  // another size, depth, masking or compression
  IlbmBadRun,       // a run reaches past the end of its row
  IlbmNoBody,       // the FORM holds no BODY
};

// Where the file comes from: Read stores up to `count` bytes and returns how
// many it stored, 0 at the end of the file.
struct IlbmInput {
  int32_t (*Read)(void* context, uint8_t* bytes, int32_t count);
  void* Context;
};

// Where the picture goes: Row receives row `y` (0 at the top) as
// PictureWidth colour numbers, once for each row, in order.
struct IlbmOutput {
  void (*Row)(void* context, int32_t y, const uint8_t* pixels);
  void* Context;
};

// Where the picture's annotation goes (an ANNO chunk before the BODY: a
// line saying what the picture shows, then the words it is lettered with,
// lines ended by LF): up to Capacity bytes into Bytes, Size set to the
// count kept (0 without one). Bytes below 32 other than LF are kept as
// blanks, so the text is safe to write to a terminal.
struct IlbmAnnotation {
  uint8_t* Bytes;
  int32_t Capacity;
  int32_t Size;
};

// A file already in memory, read front to back through
// IlbmInput{ReadIlbmMemory, &memory}.
struct IlbmMemory {
  const uint8_t* Bytes;
  int32_t Size;
  int32_t At;  // the next byte to read
};
int32_t ReadIlbmMemory(void* context, uint8_t* bytes, int32_t count);

// Line `index` of an annotation (0: what the picture shows, then its
// words): points `text` at it and returns its length, without the LF; -1
// past the last line.
int32_t AnnotationLine(const IlbmAnnotation* annotation, int32_t index, const uint8_t** text);

// Decodes one picture. `palette` receives the colour map as 8-bit red,
// green and blue values; colours the map does not list are black;
// `annotation`, when not null, the annotation. Other chunks are skipped.
// Returns IlbmOk or the first fault found; rows already delivered stay
// delivered.
IlbmResult DecodePicture(IlbmInput input, IlbmOutput output, uint8_t* palette, IlbmAnnotation* annotation);

// Where a picture goes on a screen of `columns` x `rows` character cells
// drawn in half blocks (two pixels a cell): as large as the screen holds
// with its 8:5 kept, centred, with a row below it for its words where it
// must be scaled down and has words to show.
struct PicturePlace {
  int32_t Left, Top;  // its first cell
  int32_t Width;      // in cells, one pixel each across
  int32_t CellRows;   // in cells, two pixels each down
  int32_t Caption;    // 1 where the row below it holds the words, else 0
};
PicturePlace PlacePicture(int32_t columns, int32_t rows, bool hasWords);

#endif
