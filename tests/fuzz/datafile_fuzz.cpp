// libFuzzer target: the header decoding shared by the launcher and the host
// tool (memberstore/datafile.h) on arbitrary bytes. Every entry must decode
// without reading past the header, as a plain model of the byte layout
// (numbers written out here, not taken from datafile.h) reads it; encode to
// the bytes the model writes; and compare equal to itself exactly when its
// lengths fit their fields.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "memberstore/datafile.h"

namespace {

[[noreturn]] void Fail(const char* what, int32_t index) {
  fprintf(stderr, "datafile_fuzz: entry %d: %s\n", index, what);
  abort();
}

// The layout as the format describes it: entry i (from 1) at byte
// 337 + 21 * (i - 1) of the header; in it a length byte and 8 bytes of name
// at 0, a length byte and 3 bytes of extension at 9, the little-endian
// offset at 13 and size at 17.
struct ModelEntry {
  int32_t NameLength, ExtLength;
  uint8_t Name[8], Ext[3];
  int32_t Offset, Size;
};

const uint8_t* ModelPlace(const uint8_t* header, int32_t index) { return header + 337 + 21 * (index - 1); }

int32_t ModelLe32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

ModelEntry ModelDecode(const uint8_t* header, int32_t index) {
  const uint8_t* raw = ModelPlace(header, index);
  ModelEntry e;
  e.NameLength = raw[0];
  memcpy(e.Name, raw + 1, 8);
  e.ExtLength = raw[9];
  memcpy(e.Ext, raw + 10, 3);
  e.Offset = ModelLe32(raw + 13);
  e.Size = ModelLe32(raw + 17);
  return e;
}

// The 21 bytes an entry is written as: each length cut to its field, the
// bytes after it zero.
void ModelEncode(const ModelEntry& e, uint8_t* out) {
  memset(out, 0, 21);
  int32_t name = e.NameLength < 8 ? e.NameLength : 8, ext = e.ExtLength < 3 ? e.ExtLength : 3;
  out[0] = static_cast<uint8_t>(name);
  memcpy(out + 1, e.Name, static_cast<size_t>(name));
  out[9] = static_cast<uint8_t>(ext);
  memcpy(out + 10, e.Ext, static_cast<size_t>(ext));
  for (int32_t k = 0; k < 4; k++) {
    out[13 + k] = static_cast<uint8_t>(static_cast<uint32_t>(e.Offset) >> (8 * k));
    out[17 + k] = static_cast<uint8_t>(static_cast<uint32_t>(e.Size) >> (8 * k));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < HeaderSize) return 0;
  // A buffer of exactly the header's size, so that the sanitizer sees any
  // byte read past it.
  uint8_t* header = static_cast<uint8_t*>(malloc(HeaderSize));
  memcpy(header, data, HeaderSize);
  uint8_t* copy = static_cast<uint8_t*>(malloc(HeaderSize));
  memcpy(copy, header, HeaderSize);

  for (int32_t i = 1; i <= MaxMembers; i++) {
    MemberEntry entry = DecodeEntry(header, i);
    ModelEntry model = ModelDecode(header, i);
    if (entry.Offset != model.Offset || entry.Size != model.Size) Fail("Offset or Size decoded wrongly", i);
    if (entry.Name.Length != model.NameLength || memcmp(entry.Name.Chars, model.Name, 8) != 0) {
      Fail("Name decoded wrongly", i);
    }
    if (entry.Ext.Length != model.ExtLength || memcmp(entry.Ext.Chars, model.Ext, 3) != 0) {
      Fail("Ext decoded wrongly", i);
    }
    bool sound = entry.Name.Length <= NameCapacity && entry.Ext.Length <= ExtCapacity;
    if (Equal(entry.Name, entry.Name) != (entry.Name.Length <= NameCapacity)) Fail("Name against itself", i);
    if (Equal(entry.Ext, entry.Ext) != (entry.Ext.Length <= ExtCapacity)) Fail("Ext against itself", i);

    EncodeEntry(copy, i, entry);
    uint8_t written[21];
    ModelEncode(model, written);
    if (memcmp(ModelPlace(copy, i), written, 21) != 0) Fail("encoded other bytes than the layout says", i);
    MemberEntry again = DecodeEntry(copy, i);
    if (again.Offset != entry.Offset || again.Size != entry.Size) Fail("Offset or Size changed", i);
    if (again.Name.Length > NameCapacity || again.Ext.Length > ExtCapacity)
      Fail("encoded a length past its field", i);
    if (sound && (!Equal(again.Name, entry.Name) || !Equal(again.Ext, entry.Ext))) Fail("strings changed", i);
  }
  // Encoding touches only the entries: every byte before them is as it was.
  if (memcmp(copy, header, EntriesField) != 0) Fail("bytes before the directory changed", 0);

  free(copy);
  free(header);
  return 0;
}
