// The data file's fixed texts and its entry codec.
#include "memberstore/datafile.h"

namespace {

// The Notice, byte for byte: ESC "[2J", "Ferrolith V0.00" and 0xE1, CR LF,
// the maker's line, CR LF, the rights line, CR LF, and 26.
constexpr char NoticeText[] =
    "\x1b[2J"
    "Ferrolith V0.00\xe1\r\n"
    "Kordwain All-In-1 member store for disk issues.\r\n"
    "Copy it, share it.\r\n"
    "\x1a";

static_assert(sizeof(NoticeText) - 1 == NoticeLength, "the Notice is 92 characters");

constexpr char TitleText[] = "Kordwain All-In-1 Ferrolith [FRL] - Data File";

}  // namespace

constexpr CountedString<NoticeLength> Notice = FromText<NoticeLength>(NoticeText);
constexpr CountedString<TitleCapacity> DataFileTitle = FromText<TitleCapacity>(TitleText);

MemberEntry DecodeEntry(const uint8_t* header, int32_t index) {
  const uint8_t* entry = header + EntriesField + EntrySize * (index - 1);
  MemberEntry result;
  result.Name = DecodeString<NameCapacity>(entry + EntryNameField);
  result.Ext = DecodeString<ExtCapacity>(entry + EntryExtField);
  result.Offset = GetLe32(entry + EntryOffsetField);
  result.Size = GetLe32(entry + EntrySizeField);
  return result;
}

void EncodeEntry(uint8_t* header, int32_t index, const MemberEntry& entry) {
  uint8_t* field = header + EntriesField + EntrySize * (index - 1);
  EncodeString(field + EntryNameField, entry.Name);
  EncodeString(field + EntryExtField, entry.Ext);
  PutLe32(field + EntryOffsetField, entry.Offset);
  PutLe32(field + EntrySizeField, entry.Size);
}

void EncodeEmptyHeader(uint8_t* header) {
  for (int32_t i = 0; i < HeaderSize; i++) header[i] = 0;
  EncodeString(header + BannerField, Notice);
  EncodeString(header + TitleField, DataFileTitle);
  PutLe16(header + MemberCountField, 0);
  PutLe32(header + NextOffsetField, HeaderSize);
}
