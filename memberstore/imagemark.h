// The image mark: a small record that every launcher image this project
// builds carries in its read-only data, saying which target the image is
// for and where it reads its data file. The image itself never reads it;
// ferrolith looks for it in front of a data file, so that the base it
// judges a file by is the one the launcher in front declares, never a guess.
// The image writes it and the tool reads it through the definitions here.
//
// Integers are little-endian.
//
//   OFFSET  SIZE  FIELD    TYPE
//        0     8  Magic    the bytes "FRL" 0x1A "IMG" 0x01
//        8     4  Base     signed 32-bit: the DataFileBase the image reads at
//       12     1  Version  1
//       13     1  Target   the target's number in the build's target table
//       14     2  Zero     two zero bytes
//
// The mark lies wholly before Base: a record found at or past the base it
// names is no mark of the image in front.
#ifndef MEMBERSTORE_IMAGEMARK_H
#define MEMBERSTORE_IMAGEMARK_H

#include <stddef.h>
#include <stdint.h>

enum : int32_t {
  MarkMagicField = 0,
  MarkMagicSize = 8,
  MarkBaseField = 8,
  MarkVersionField = 12,
  MarkTargetField = 13,
  MarkZeroField = 14,
  ImageMarkSize = 16,

  ImageMarkVersion = 1,
};

// The magic: "FRL", the end-of-file character, "IMG" and the version, so
// that no text and no instruction stream is likely to hold it by chance.
constexpr uint8_t ImageMarkMagic[MarkMagicSize] = {'F', 'R', 'L', 0x1A, 'I', 'M', 'G', 0x01};

// The mark as its 16 bytes, for an image's own definition of it.
struct ImageMarkBytes {
  uint8_t Bytes[ImageMarkSize];
};

constexpr ImageMarkBytes EncodeImageMark(int32_t base, uint8_t target) {
  ImageMarkBytes mark{};
  for (int32_t i = 0; i < MarkMagicSize; i++) mark.Bytes[MarkMagicField + i] = ImageMarkMagic[i];
  uint32_t v = static_cast<uint32_t>(base);
  mark.Bytes[MarkBaseField + 0] = static_cast<uint8_t>(v);
  mark.Bytes[MarkBaseField + 1] = static_cast<uint8_t>(v >> 8);
  mark.Bytes[MarkBaseField + 2] = static_cast<uint8_t>(v >> 16);
  mark.Bytes[MarkBaseField + 3] = static_cast<uint8_t>(v >> 24);
  mark.Bytes[MarkVersionField] = ImageMarkVersion;
  mark.Bytes[MarkTargetField] = target;
  return mark;
}

// A mark as read: whether one was found, where, and what it says.
struct ImageMark {
  bool Found;
  int64_t Position;
  int32_t Base;
  uint8_t Target;
};

// Whether a mark stands at `at` in `bytes` (the first `size` bytes of a
// file): the magic, a known version and zero bytes where they belong, the
// whole record within `size` and wholly before the base it names. If so,
// `*mark` is that mark.
inline bool ImageMarkAt(const uint8_t* bytes, size_t size, size_t at, ImageMark* mark) {
  if (size < static_cast<size_t>(ImageMarkSize) || at > size - ImageMarkSize) return false;
  const uint8_t* p = bytes + at;
  for (int32_t i = 0; i < MarkMagicSize; i++) {
    if (p[MarkMagicField + i] != ImageMarkMagic[i]) return false;
  }
  if (p[MarkVersionField] != ImageMarkVersion || p[MarkZeroField] != 0 || p[MarkZeroField + 1] != 0) return false;
  uint32_t v = static_cast<uint32_t>(p[MarkBaseField]) | (static_cast<uint32_t>(p[MarkBaseField + 1]) << 8) |
               (static_cast<uint32_t>(p[MarkBaseField + 2]) << 16) |
               (static_cast<uint32_t>(p[MarkBaseField + 3]) << 24);
  int32_t base = static_cast<int32_t>(v);
  if (base < 0 || static_cast<int64_t>(at) + ImageMarkSize > base) return false;
  *mark = ImageMark{true, static_cast<int64_t>(at), base, p[MarkTargetField]};
  return true;
}

// The first mark in `bytes` (the first `size` bytes of a file): the first
// place where ImageMarkAt finds one. Found is false when there is none.
inline ImageMark FindImageMark(const uint8_t* bytes, size_t size) {
  ImageMark mark{false, 0, 0, 0};
  for (size_t at = 0; at + ImageMarkSize <= size; at++) {
    if (ImageMarkAt(bytes, size, at, &mark)) return mark;
  }
  return mark;
}

#endif
