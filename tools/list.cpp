// The directory of a launcher file, as a table and as JSON.
#include <cstdio>
#include <iomanip>

#include "tools/ferrolith.h"

namespace ferrolith {

void WriteTable(std::ostream& out, const LauncherFile& file) {
  RequireCompleteHeader(file);
  const uint8_t* header = file.Header.data();
  int32_t used = UsedEntries(header);
  out << "INDEX  NAME              OFFSET     POSITION         SIZE\n";
  int64_t total = 0;
  for (int32_t i = 1; i <= used; i++) {
    MemberEntry entry = DecodeEntry(header, i);
    total += entry.Size;
    out << std::setw(5) << i << "  " << std::left << std::setw(12) << Printable(EntryFileName(entry))
        << std::right << std::setw(12) << entry.Offset << std::setw(13) << int64_t{file.Base} + entry.Offset
        << std::setw(13) << entry.Size << "\n";
  }
  int32_t count = GetLe16(header + MemberCountField);
  out << used << (used == 1 ? " member, " : " members, ") << total << " bytes";
  if (count != used) out << " (MemberCount " << count << ", but there are only " << MaxMembers << " entries)";
  out << "\n";
  out << "data file " << DescribeBase(file) << ": " << file.DataLength() << " bytes, NextOffset "
      << GetLe32(header + NextOffsetField) << "\n";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32 || c >= 127) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void WriteJson(std::ostream& out, const LauncherFile& file) {
  RequireCompleteHeader(file);
  const uint8_t* header = file.Header.data();
  int32_t used = UsedEntries(header);
  auto text = [](const auto& s) { return JsonString(FieldText(s)); };
  out << "{\n"
      << "  \"file\": " << JsonString(file.Path) << ",\n"
      << "  \"file_size\": " << file.FileSize << ",\n"
      << "  \"base\": " << file.Base << ",\n"
      << "  \"requested_base\": " << file.RequestedBase << ",\n"
      << "  \"found_by_title\": " << (file.FoundByTitle ? "true" : "false") << ",\n"
      << "  \"data_file_size\": " << file.DataLength() << ",\n"
      << "  \"banner\": " << text(DecodeString<BannerCapacity>(header + BannerField)) << ",\n"
      << "  \"title\": " << text(DecodeString<TitleCapacity>(header + TitleField)) << ",\n"
      << "  \"member_count\": " << GetLe16(header + MemberCountField) << ",\n"
      << "  \"next_offset\": " << GetLe32(header + NextOffsetField) << ",\n"
      << "  \"members\": [";
  int64_t total = 0;
  for (int32_t i = 1; i <= used; i++) {
    MemberEntry entry = DecodeEntry(header, i);
    total += entry.Size;
    out << (i == 1 ? "\n" : ",\n") << "    {\"index\": " << i << ", \"name\": " << JsonString(EntryFileName(entry))
        << ", \"stem\": " << text(entry.Name) << ", \"ext\": " << text(entry.Ext) << ", \"offset\": " << entry.Offset
        << ", \"position\": " << int64_t{file.Base} + entry.Offset << ", \"size\": " << entry.Size << "}";
  }
  out << (used == 0 ? "],\n" : "\n  ],\n") << "  \"total_size\": " << total << "\n}\n";
}

}  // namespace ferrolith
