// The directory of a launcher file, as a table and as JSON.
#include <iomanip>
#include <memory>
#include <sstream>

#include "tools/commands.h"
#include "tools/progress.h"
#include "tools/sha256.h"

namespace ferrolith {

namespace {

// Each byte as a JSON string holds it: its escape, or the byte itself.
struct JsonByte {
  char Text[6];
  uint8_t Length;
};

struct JsonBytes {
  JsonByte Of[256];
  JsonBytes() {
    static const char Hex[] = "0123456789abcdef";
    for (int c = 0; c < 256; c++) {
      JsonByte& byte = Of[c];
      if (c == '"' || c == '\\') {
        byte = {{'\\', static_cast<char>(c)}, 2};
      } else if (c < 32 || c >= 127) {
        byte = {{'\\', 'u', '0', '0', Hex[c >> 4], Hex[c & 15]}, 6};
      } else {
        byte = {{static_cast<char>(c)}, 1};
      }
    }
  }
};

}  // namespace

std::string JsonString(const std::string& text) {
  static const JsonBytes Bytes;
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (unsigned char c : text) out.append(Bytes.Of[c].Text, Bytes.Of[c].Length);
  out += '"';
  return out;
}

namespace {

const char PastTheEnd[] = "  (reaches past the end of the file)";

}  // namespace

void WriteTable(std::ostream& out, const LauncherFile& file, const Verdict& verdict, bool sha256) {
  RequireCompleteHeader(file);
  const uint8_t* header = file.Header.data();
  out << "INDEX  NAME              OFFSET     POSITION         SIZE" << (sha256 ? "  SHA256" : "") << "\n";
  int64_t total = 0;
  for (const EntryVerdict& judged : verdict.Entries) {
    const MemberEntry& entry = judged.Entry;
    total += entry.Size;
    out << std::setw(5) << judged.Index << "  " << std::left << std::setw(12) << Printable(judged.Name)
        << std::right << std::setw(12) << entry.Offset << std::setw(13) << int64_t{file.Base} + entry.Offset
        << std::setw(13) << entry.Size;
    if (sha256) out << "  " << (judged.Outside ? std::string(64, '-') : MemberSha256(file, entry));
    out << (judged.Outside ? PastTheEnd : "") << "\n";
  }
  int32_t used = UsedEntries(header);
  int32_t count = GetLe16(header + MemberCountField);
  out << used << (used == 1 ? " member, " : " members, ") << total << " bytes";
  if (count != used) out << " (MemberCount " << count << ", but there are only " << MaxMembers << " entries)";
  out << "\n";
  out << "data file " << DescribeBase(file) << ": " << file.DataLength() << " bytes, NextOffset "
      << GetLe32(header + NextOffsetField) << "\n";
}

void WriteJson(std::ostream& out, const LauncherFile& file, const Verdict& verdict, bool sha256) {
  RequireCompleteHeader(file);
  const uint8_t* header = file.Header.data();
  auto text = [](const auto& s) { return JsonString(FieldText(s)); };
  out << "{\n"
      << "  \"file\": " << JsonString(file.Path) << ",\n"
      << "  \"file_size\": " << file.FileSize << ",\n"
      << "  \"launcher\": " << (file.Image ? JsonString(file.Image->Target) : "null") << ",\n"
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
  bool first = true;
  for (const EntryVerdict& judged : verdict.Entries) {
    const MemberEntry& entry = judged.Entry;
    total += entry.Size;
    out << (first ? "\n" : ",\n") << "    {\"index\": " << judged.Index
        << ", \"name\": " << JsonString(judged.Name) << ", \"stem\": " << text(entry.Name)
        << ", \"ext\": " << text(entry.Ext) << ", \"offset\": " << entry.Offset
        << ", \"position\": " << int64_t{file.Base} + entry.Offset << ", \"size\": " << entry.Size
        << ", \"past_end\": " << (judged.Outside ? "true" : "false");
    if (sha256)
      out << ", \"sha256\": " << (judged.Outside ? "null" : "\"" + MemberSha256(file, entry) + "\"");
    out << "}";
    first = false;
  }
  out << (first ? "],\n" : "\n  ],\n") << "  \"total_size\": " << total << "\n}\n";
}

std::string Listing(const LauncherFile& file, bool json, bool sha256) {
  std::ostringstream text;
  Verdict verdict = Judge(file, true);
  int64_t work = 0;
  for (const EntryVerdict& judged : verdict.Entries) work += sha256 && !judged.Outside ? judged.Entry.Size : 0;
  // The progress line is gone when the listing is printed.
  Progress progress("hashing " + file.Path, work);
  if (json) {
    WriteJson(text, file, verdict, sha256);
  } else {
    WriteTable(text, file, verdict, sha256);
  }
  return text.str();
}

void WriteVerdictJson(std::ostream& out, const LauncherFile& file, const Verdict& verdict) {
  out << "{\n"
      << "  \"file\": " << JsonString(file.Path) << ",\n"
      << "  \"sound\": " << (verdict.Faults.empty() ? "true" : "false") << ",\n"
      << "  \"launcher\": " << (file.Image ? JsonString(file.Image->Target) : "null") << ",\n"
      << "  \"base\": " << file.Base << ",\n"
      << "  \"found_by_title\": " << (file.FoundByTitle ? "true" : "false") << ",\n"
      << "  \"members\": " << (file.HeaderComplete() ? UsedEntries(file.Header.data()) : 0) << ",\n"
      << "  \"faults\": [";
  bool first = true;
  for (const std::string& fault : verdict.Faults) {
    // "WHERE: FIELD: what is wrong", or "WHERE: what is wrong".
    size_t colon = fault.find(": ");
    std::string where = fault.substr(0, colon), rest = fault.substr(colon + 2);
    size_t second = rest.find(": ");
    std::string field = second == std::string::npos ? "" : rest.substr(0, second);
    out << (first ? "\n" : ",\n") << "    {\"where\": " << JsonString(where)
        << ", \"field\": " << (field.empty() ? "null" : JsonString(field))
        << ", \"message\": " << JsonString(fault) << "}";
    first = false;
  }
  out << (first ? "]\n" : "\n  ]\n") << "}\n";
}

void WriteErrorJson(std::ostream& out, const std::string& path, const std::string& what) {
  out << "{\n  \"file\": " << JsonString(path) << ",\n  \"error\": " << JsonString(what) << "\n}\n";
}

}  // namespace ferrolith
