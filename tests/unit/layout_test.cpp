// The data file's layout pinned by bytes written out here from the format's
// table, apart from the code that encodes it: an entry's fields at their
// offsets, little-endian, counted strings with zeros after their length;
// and the test kit's launcher files (tests/support/datafile.h), on which
// every black-box test stands, checked against the same bytes once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memberstore/datafile.h"
#include "tests/support/datafile.h"

namespace {

using ByteList = std::vector<uint8_t>;

void Put(ByteList* bytes, size_t at, const ByteList& what) {
  for (size_t i = 0; i < what.size(); i++) (*bytes)[at + i] = what[i];
}

void PutText(ByteList* bytes, size_t at, const std::string& text) {
  Put(bytes, at, ByteList(text.begin(), text.end()));
}

// Entry i of a header starts at 337 + 21 * (i - 1): Name (a length and 8
// bytes) at 0, Ext (a length and 3 bytes) at 9, Offset at 13 and Size at 17,
// each signed 32-bit little-endian.
const ByteList ReaderEntry = {6,    'R',  'E',  'A',  'D', 'E', 'R', 0, 0,  // Name
                              3,    'E',  'X',  'E',                        // Ext
                              0xB5, 0x2C, 0x00, 0x00,                       // Offset 11445
                              0xA3, 0x2F, 0x00, 0x00};                      // Size 12195

MemberEntry Entry(const std::string& name, const std::string& ext, int32_t offset, int32_t size) {
  MemberEntry entry{};
  AssignBytes(&entry.Name, reinterpret_cast<const uint8_t*>(name.data()), static_cast<int32_t>(name.size()));
  AssignBytes(&entry.Ext, reinterpret_cast<const uint8_t*>(ext.data()), static_cast<int32_t>(ext.size()));
  entry.Offset = offset;
  entry.Size = size;
  return entry;
}

TEST(DataFile, AnEntryIsWrittenWhereTheTablePutsItsFields) {
  ByteList header(2437, 0xAA);
  EncodeEntry(header.data(), 2, Entry("READER", "EXE", 11445, 12195));
  ByteList expected(2437, 0xAA);
  Put(&expected, 358, ReaderEntry);
  EXPECT_EQ(header, expected);
  // Byte order and sign: the low byte first, -2 as two's complement.
  EncodeEntry(header.data(), 100, Entry("", "", -2, 0x01020304));
  Put(&expected, 2416,
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01});
  EXPECT_EQ(header, expected);
  // What a string holds past its length is written as zeros.
  MemberEntry shortened = Entry("READERXY", "EXE", 11445, 12195);
  shortened.Name.Length = 6;
  EncodeEntry(header.data(), 3, shortened);
  Put(&expected, 379, ReaderEntry);
  EXPECT_EQ(header, expected);
}

TEST(DataFile, AnEntryIsReadFromWhereTheTablePutsItsFields) {
  ByteList header(2437, 0);
  Put(&header, 379, ReaderEntry);  // entry 3
  MemberEntry entry = DecodeEntry(header.data(), 3);
  EXPECT_EQ(std::string(entry.Name.Chars, entry.Name.Chars + entry.Name.Length), "READER");
  EXPECT_EQ(std::string(entry.Ext.Chars, entry.Ext.Chars + entry.Ext.Length), "EXE");
  EXPECT_EQ(entry.Offset, 11445);
  EXPECT_EQ(entry.Size, 12195);
  Put(&header, 379 + 13, {0xFE, 0xFF, 0xFF, 0xFF});
  Put(&header, 379 + 17, {0x04, 0x03, 0x02, 0x01});
  entry = DecodeEntry(header.data(), 3);
  EXPECT_EQ(entry.Offset, -2);
  EXPECT_EQ(entry.Size, 0x01020304);
  // Entries 2 and 4, beside it, are empty.
  EXPECT_EQ(DecodeEntry(header.data(), 2).Name.Length, 0);
  EXPECT_EQ(DecodeEntry(header.data(), 4).Size, 0);
}

TEST(TestKit, BuildsTheBytesTheTableDescribes) {
  // Four bytes of image; A.EXE after the header, R7.BIN at 3000 with a gap
  // before it.
  ByteList file = BuildLauncherFile(4, {{"A", "EXE", {1, 2, 3}}, {"R7", "BIN", {9}, 3000}});
  ByteList expected(4 + 3001, 0);
  Put(&expected, 0, {0xCC, 0xCC, 0xCC, 0xCC});
  const size_t d = 4;  // the data file's first byte
  expected[d] = 92;
  PutText(&expected, d + 1,
          std::string("\x1b[2JFerrolith V0.00\xe1\r\nKordwain All-In-1 member store for disk issues.\r\n") +
              "Copy it, share it.\r\n\x1a");
  expected[d + 256] = 45;
  PutText(&expected, d + 257, "Kordwain All-In-1 Ferrolith [FRL] - Data File");
  Put(&expected, d + 327, {2, 0});              // MemberCount
  Put(&expected, d + 333, {0xB9, 0x0B, 0, 0});  // NextOffset 3001
  Put(&expected, d + 337, {1, 'A', 0, 0, 0, 0, 0, 0, 0, 3, 'E', 'X', 'E', 0x85, 0x09, 0, 0, 3, 0, 0, 0});
  Put(&expected, d + 358, {2, 'R', '7', 0, 0, 0, 0, 0, 0, 3, 'B', 'I', 'N', 0xB8, 0x0B, 0, 0, 1, 0, 0, 0});
  Put(&expected, d + 2437, {1, 2, 3});
  for (size_t i = d + 2440; i < d + 3000; i++) expected[i] = 0x5A;  // belongs to no entry
  expected[d + 3000] = 9;
  EXPECT_EQ(file, expected);
}

}  // namespace
