// The data file appended to the launcher: its header, its directory of 100
// entries and the member store's Notice. The launcher reads this layout and
// the host tool writes it, both through the definitions here.
//
// The data file begins at DataFileBase in the launcher file (the length of
// the launcher's own image) and runs to the end of that file. Every offset
// inside it counts from its first byte. Integers are little-endian; text
// fields are counted strings (a length byte, then a fixed number of bytes).
//
// DataFileHeader, at data-file offset 0:
//
//   OFFSET  SIZE  FIELD        TYPE
//        0   256  Banner       counted string of up to 255 (by default the Notice)
//      256    71  Title        counted string of up to 70
//      327     2  MemberCount  unsigned 16-bit, at most 100
//      329     4  Reserved     two 16-bit words, zero
//      333     4  NextOffset   signed 32-bit: where a further member would go
//      337  2100  Entries      100 x MemberEntry; entry i at 337 + 21 * (i - 1)
//
// MemberEntry:
//
//   OFFSET  SIZE  FIELD   TYPE
//        0     9  Name    counted string of up to 8: file name stem, upper case
//        9     4  Ext     counted string of up to 3: extension, upper case
//       13     4  Offset  signed 32-bit: data-file offset of the first byte
//       17     4  Size    signed 32-bit: length in bytes
#ifndef MEMBERSTORE_DATAFILE_H
#define MEMBERSTORE_DATAFILE_H

#include <stdint.h>

#include "memberstore/countedstring.h"

enum : int32_t {
  BannerField = 0,
  BannerCapacity = 255,
  TitleField = 256,
  TitleCapacity = 70,
  MemberCountField = 327,
  ReservedField = 329,
  NextOffsetField = 333,
  EntriesField = 337,
  HeaderSize = 2437,

  EntryNameField = 0,
  NameCapacity = 8,
  EntryExtField = 9,
  ExtCapacity = 3,
  EntryOffsetField = 13,
  EntrySizeField = 17,
  EntrySize = 21,

  MaxMembers = 100,

  NoticeLength = 92,
};

// The bases: where the data file begins in a launcher file, the length its
// launcher image may take at most. The DOS, Windows and lean Linux images
// read their data file at the default base, which is also where ferrolith
// looks first. The portable POSIX image on the C library is longer and
// reads it at a multiple of 512 past its length, with room to grow. An
// image learns its own from launcher/base.h.
constexpr int32_t DefaultDataFileBase = 9008;
constexpr int32_t PortableDataFileBase = 12800;

static_assert(EntriesField + MaxMembers * EntrySize == HeaderSize, "header size");

struct MemberEntry {
  CountedString<NameCapacity> Name;
  CountedString<ExtCapacity> Ext;
  int32_t Offset;
  int32_t Size;
};

inline uint16_t GetLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline int32_t GetLe32(const uint8_t* p) {
  uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int32_t>(v);
}

inline void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void PutLe32(uint8_t* p, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// The Notice: the default Banner, and the text shown by the "/(C)" switch.
// An escape sequence, the format name and version, two notice lines and the
// end-of-file character.
extern const CountedString<NoticeLength> Notice;
// The format's name, the Title of every data file written.
extern const CountedString<TitleCapacity> DataFileTitle;

// Decodes entry `index` (1 to MaxMembers) of a header buffer.
MemberEntry DecodeEntry(const uint8_t* header, int32_t index);
// Encodes `entry` as entry `index` (1 to MaxMembers); bytes after each
// string's length are written as zero.
void EncodeEntry(uint8_t* header, int32_t index, const MemberEntry& entry);
// Fills a header buffer with the header of a data file without members.
void EncodeEmptyHeader(uint8_t* header);

// Reads and writes a counted-string field of `capacity` bytes after its
// length byte.
template <int32_t Capacity>
CountedString<Capacity> DecodeString(const uint8_t* field) {
  CountedString<Capacity> s;
  s.Length = field[0];
  for (int32_t i = 0; i < Capacity; i++) s.Chars[i] = field[1 + i];
  return s;
}

template <int32_t Capacity>
void EncodeString(uint8_t* field, const CountedString<Capacity>& s) {
  int32_t length = s.Length > Capacity ? Capacity : s.Length;
  field[0] = static_cast<uint8_t>(length);
  for (int32_t i = 0; i < Capacity; i++) field[1 + i] = i < length ? s.Chars[i] : 0;
}

#endif
