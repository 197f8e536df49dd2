// libFuzzer target: the header decoding shared by the launcher and the host
// tool (memberstore/datafile.h) on arbitrary bytes. Every entry must decode
// without reading past the header, encode back to the same bytes wherever
// its strings are sound, and compare equal to itself exactly when its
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
    const uint8_t* raw = header + EntriesField + EntrySize * (i - 1);
    if (entry.Offset != GetLe32(raw + EntryOffsetField) || entry.Size != GetLe32(raw + EntrySizeField)) {
      Fail("Offset or Size decoded wrongly", i);
    }
    bool sound = entry.Name.Length <= NameCapacity && entry.Ext.Length <= ExtCapacity;
    if (Equal(entry.Name, entry.Name) != (entry.Name.Length <= NameCapacity)) Fail("Name against itself", i);
    if (Equal(entry.Ext, entry.Ext) != (entry.Ext.Length <= ExtCapacity)) Fail("Ext against itself", i);

    EncodeEntry(copy, i, entry);
    MemberEntry again = DecodeEntry(copy, i);
    if (again.Offset != entry.Offset || again.Size != entry.Size) Fail("Offset or Size changed", i);
    if (again.Name.Length > NameCapacity || again.Ext.Length > ExtCapacity) Fail("encoded a length past its field", i);
    if (sound && (!Equal(again.Name, entry.Name) || !Equal(again.Ext, entry.Ext))) Fail("strings changed", i);
  }
  // Encoding touches only the entries: every byte before them is as it was.
  if (memcmp(copy, header, EntriesField) != 0) Fail("bytes before the directory changed", 0);

  free(copy);
  free(header);
  return 0;
}
