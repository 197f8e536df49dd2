// IFF FORM PBM decoding for the programs. IFF integers are
// big-endian; every chunk is an identifier, a 32-bit length and that many
// bytes, padded to an even length.
#include "issue/lib/ilbm.h"

namespace {

// BitMapHeader, the BMHD chunk:
//
//   OFFSET  SIZE  FIELD
//        0     2  width
//        2     2  height
//        4     4  x, y position
//        8     1  planes
//        9     1  masking (0 none, 2 transparent colour)
//       10     1  compression (0 stored, 1 ByteRun1)
//       11     1  pad
//       12     8  transparent colour, aspect, page size
enum : int32_t {
  BmhdWidth = 0,
  BmhdHeight = 2,
  BmhdPlanes = 8,
  BmhdMasking = 9,
  BmhdCompression = 10,
  BmhdSize = 20,
};

uint32_t GetBe32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

int32_t GetBe16(const uint8_t* p) { return (p[0] << 8) | p[1]; }

bool SameId(const uint8_t* id, const char* text) {
  for (int32_t i = 0; i < 4; i++) {
    if (id[i] != static_cast<uint8_t>(text[i])) return false;
  }
  return true;
}

// Reads exactly `count` bytes; false when the file ends first.
bool ReadExact(IlbmInput input, uint8_t* bytes, int32_t count) {
  while (count > 0) {
    int32_t got = input.Read(input.Context, bytes, count);
    if (got <= 0) return false;
    bytes += got;
    count -= got;
  }
  return true;
}

bool Skip(IlbmInput input, uint32_t count) {
  uint8_t scrap[64];
  while (count > 0) {
    int32_t piece = count > sizeof scrap ? static_cast<int32_t>(sizeof scrap) : static_cast<int32_t>(count);
    if (!ReadExact(input, scrap, piece)) return false;
    count -= static_cast<uint32_t>(piece);
  }
  return true;
}

// The BODY's bytes, counted so that a damaged run cannot read into the
// chunk after it.
struct Body {
  IlbmInput Input;
  uint32_t Left;
};

bool BodyByte(Body* body, uint8_t* byte) {
  if (body->Left == 0) return false;
  body->Left--;
  return ReadExact(body->Input, byte, 1);
}

IlbmResult DecodeBody(Body* body, bool compressed, IlbmOutput output) {
  static uint8_t row[PictureWidth];
  for (int32_t y = 0; y < PictureHeight; y++) {
    int32_t x = 0;
    while (x < PictureWidth) {
      uint8_t control;
      if (!BodyByte(body, &control)) return IlbmTruncated;
      if (!compressed) {
        row[x++] = control;
        continue;
      }
      if (control < 128) {
        // A literal: the next control + 1 bytes as they are.
        int32_t count = control + 1;
        if (x + count > PictureWidth) return IlbmBadRun;
        for (int32_t i = 0; i < count; i++) {
          if (!BodyByte(body, &row[x++])) return IlbmTruncated;
        }
      } else if (control > 128) {
        // A run: the next byte 257 - control times.
        int32_t count = 257 - control;
        if (x + count > PictureWidth) return IlbmBadRun;
        uint8_t value;
        if (!BodyByte(body, &value)) return IlbmTruncated;
        for (int32_t i = 0; i < count; i++) row[x++] = value;
      }
      // 128 is "no operation" in ByteRun1.
    }
    output.Row(output.Context, y, row);
  }
  return IlbmOk;
}

}  // namespace

int32_t AnnotationLine(const IlbmAnnotation* annotation, int32_t index, const uint8_t** text) {
  int32_t at = 0;
  for (int32_t i = 0; i < index; i++) {
    while (at < annotation->Size && annotation->Bytes[at] != '\n') at++;
    if (at++ >= annotation->Size) return -1;
  }
  if (at >= annotation->Size) return -1;
  int32_t end = at;
  while (end < annotation->Size && annotation->Bytes[end] != '\n') end++;
  *text = annotation->Bytes + at;
  return end - at;
}

IlbmResult DecodePicture(IlbmInput input, IlbmOutput output, uint8_t* palette, IlbmAnnotation* annotation) {
  for (int32_t i = 0; i < PaletteSize; i++) palette[i] = 0;
  if (annotation) annotation->Size = 0;

  uint8_t form[12];
  if (!ReadExact(input, form, 12)) return IlbmNotForm;
  if (!SameId(form, "FORM") || !SameId(form + 8, "PBM ")) return IlbmNotForm;
  // The FORM's length counts its type as well as its chunks.
  uint32_t formLeft = GetBe32(form + 4);
  if (formLeft < 4) return IlbmTruncated;
  formLeft -= 4;

  bool haveHeader = false;
  bool compressed = false;
  while (formLeft >= 8) {
    uint8_t chunk[8];
    if (!ReadExact(input, chunk, 8)) return IlbmTruncated;
    formLeft -= 8;
    uint32_t length = GetBe32(chunk + 4);
    uint32_t padded = length + (length & 1);
    if (padded < length || padded > formLeft) return IlbmTruncated;
    formLeft -= padded;

    if (SameId(chunk, "BMHD")) {
      if (length < BmhdSize) return IlbmBadHeader;
      uint8_t header[BmhdSize];
      if (!ReadExact(input, header, BmhdSize)) return IlbmTruncated;
      if (!Skip(input, padded - BmhdSize)) return IlbmTruncated;
      if (GetBe16(header + BmhdWidth) != PictureWidth || GetBe16(header + BmhdHeight) != PictureHeight ||
          header[BmhdPlanes] != 8 || (header[BmhdMasking] != 0 && header[BmhdMasking] != 2) ||
          header[BmhdCompression] > 1) {
        return IlbmUnsupported;
      }
      compressed = header[BmhdCompression] == 1;
      haveHeader = true;
    } else if (SameId(chunk, "CMAP")) {
      uint32_t kept = length > PaletteSize ? uint32_t{PaletteSize} : length;
      kept -= kept % 3;
      if (!ReadExact(input, palette, static_cast<int32_t>(kept))) return IlbmTruncated;
      if (!Skip(input, padded - kept)) return IlbmTruncated;
    } else if (annotation && SameId(chunk, "ANNO")) {
      uint32_t kept = length > static_cast<uint32_t>(annotation->Capacity)
                          ? static_cast<uint32_t>(annotation->Capacity)
                          : length;
      // A later ANNO replaces an earlier one; while it is read, none is kept.
      annotation->Size = 0;
      if (!ReadExact(input, annotation->Bytes, static_cast<int32_t>(kept))) return IlbmTruncated;
      if (!Skip(input, padded - kept)) return IlbmTruncated;
      for (uint32_t i = 0; i < kept; i++) {
        uint8_t& c = annotation->Bytes[i];
        if ((c < 32 && c != '\n') || c == 127) c = ' ';
      }
      annotation->Size = static_cast<int32_t>(kept);
    } else if (SameId(chunk, "BODY")) {
      if (!haveHeader) return IlbmBadHeader;
      Body body = {input, length};
      return DecodeBody(&body, compressed, output);
    } else {
      if (!Skip(input, padded)) return IlbmTruncated;
    }
  }
  return IlbmNoBody;
}

int32_t ReadIlbmMemory(void* context, uint8_t* bytes, int32_t count) {
  IlbmMemory* m = static_cast<IlbmMemory*>(context);
  int32_t n = m->Size - m->At < count ? m->Size - m->At : count;
  for (int32_t i = 0; i < n; i++) bytes[i] = m->Bytes[m->At + i];
  m->At += n;
  return n;
}

PicturePlace PlacePicture(int32_t columns, int32_t rows, bool hasWords) {
  PicturePlace place;
  bool scaled = columns < PictureWidth || rows * 2 < PictureHeight;
  place.Caption = scaled && hasWords && rows > 2 ? 1 : 0;
  int32_t pictureRows = rows - place.Caption;
  int32_t width = columns < PictureWidth ? columns : PictureWidth;
  if (width * PictureHeight > pictureRows * 2 * PictureWidth)
    width = pictureRows * 2 * PictureWidth / PictureHeight;
  if (width < 1) width = 1;
  int32_t cellRows = (width * PictureHeight / PictureWidth + 1) / 2;
  if (cellRows > pictureRows) cellRows = pictureRows;
  if (cellRows < 1) cellRows = 1;
  place.Width = width;
  place.CellRows = cellRows;
  place.Left = (columns - width) / 2;
  place.Top = (pictureRows - cellRows) / 2;
  return place;
}
