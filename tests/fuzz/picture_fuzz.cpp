// libFuzzer target: the picture decoder (issue/lib/ilbm.h) on
// arbitrary files, read in pieces of a size the input's last byte picks, as
// a program's reads may come short. The rows come in order, each once and
// only with IlbmOk all of them; the annotation stays within its buffer,
// holds no control character but LF, and its lines lie within it.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "issue/lib/ilbm.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  fprintf(stderr, "picture_fuzz: %s\n", what);
  abort();
}

struct Input {
  const uint8_t* Bytes;
  size_t Size;
  size_t At;
  int32_t Piece;
};

int32_t Read(void* context, uint8_t* bytes, int32_t count) {
  Input* input = static_cast<Input*>(context);
  if (count <= 0) Fail("asked for no bytes");
  size_t n = input->Size - input->At;
  if (n > static_cast<size_t>(count)) n = static_cast<size_t>(count);
  if (n > static_cast<size_t>(input->Piece)) n = static_cast<size_t>(input->Piece);
  memcpy(bytes, input->Bytes + input->At, n);
  input->At += n;
  return static_cast<int32_t>(n);
}

int32_t Rows;
volatile uint8_t Sink;  // every byte handed out is read into it

void Row(void*, int32_t y, const uint8_t* pixels) {
  if (y != Rows) Fail("a row out of order");
  Rows++;
  // Every pixel is read, so the sanitizer sees a row shorter than the width.
  for (int32_t x = 0; x < PictureWidth; x++) Sink = static_cast<uint8_t>(Sink ^ pixels[x]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Buffers of exactly their sizes, so that the sanitizer sees any byte
  // written or read past them.
  uint8_t* bytes = static_cast<uint8_t*>(malloc(size ? size : 1));
  memcpy(bytes, data, size);
  Input input = {bytes, size, 0, size ? 1 + data[size - 1] % 16 : 1};
  uint8_t* palette = static_cast<uint8_t*>(malloc(PaletteSize));
  int32_t capacity = size ? data[0] % 200 : 0;
  uint8_t* text = static_cast<uint8_t*>(malloc(capacity ? static_cast<size_t>(capacity) : 1));
  IlbmAnnotation annotation = {text, capacity, -1};

  Rows = 0;
  IlbmResult result = DecodePicture(IlbmInput{Read, &input}, IlbmOutput{Row, nullptr}, palette, &annotation);
  if (result < IlbmOk || result > IlbmNoBody) Fail("a result out of range");
  if ((result == IlbmOk) != (Rows == PictureHeight)) Fail("rows and result disagree");
  if (annotation.Size < 0 || annotation.Size > capacity) Fail("annotation size out of range");
  for (int32_t i = 0; i < annotation.Size; i++) {
    if ((text[i] < 32 && text[i] != '\n') || text[i] == 127) Fail("a control character in the annotation");
  }
  // Its lines lie within it, each after the one before, and end.
  const uint8_t* after = text;
  for (int32_t index = 0;; index++) {
    const uint8_t* line;
    int32_t length = AnnotationLine(&annotation, index, &line);
    if (length < 0) break;
    if (line < after || line + length > text + annotation.Size || index > annotation.Size)
      Fail("an annotation line out of place");
    after = line + length;
  }
  for (int32_t i = 0; i < PaletteSize; i++) Sink = static_cast<uint8_t>(Sink ^ palette[i]);

  free(text);
  free(palette);
  free(bytes);
  return 0;
}
