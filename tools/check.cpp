// The invariants a sound data file meets, and the names safe to write.
#include "tools/ferrolith.h"

namespace ferrolith {

namespace {

// The launcher upper-cases a request ('a' to 'z' only) before it compares,
// so an entry name holding any of them can never match.
bool HasLowerCase(const std::string& text) {
  for (char c : text) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

template <int32_t Capacity>
void CheckName(std::vector<std::string>* found, const std::string& where, const char* field,
               const CountedString<Capacity>& s) {
  if (s.Length > Capacity) {
    found->push_back(where + ": " + field + ": length " + std::to_string(s.Length) + " is over " +
                     std::to_string(Capacity));
  } else if (HasLowerCase(FieldText(s))) {
    found->push_back(where + ": " + field + ": \"" + Printable(FieldText(s)) +
                     "\" has lower-case letters, so the launcher can never find it");
  } else if (Capacity == NameCapacity && FieldText(s).find('.') != std::string::npos) {
    // A request is split at its first dot, so its stem never holds one (an
    // extension may).
    found->push_back(where + ": " + field + ": \"" + Printable(FieldText(s)) +
                     "\" holds a dot, so the launcher can never find it");
  }
}

}  // namespace

std::vector<std::string> CheckHeader(const uint8_t* header, int64_t dataLength) {
  std::vector<std::string> found;
  int32_t count = GetLe16(header + MemberCountField);
  if (count > MaxMembers) {
    found.push_back("header: MemberCount: " + std::to_string(count) + " is over " +
                    std::to_string(MaxMembers));
  }
  int32_t used = UsedEntries(header);
  int64_t lastEnd = HeaderSize;
  for (int32_t i = 1; i <= MaxMembers; i++) {
    MemberEntry entry = DecodeEntry(header, i);
    std::string where = "entry " + std::to_string(i);
    if (i > used) {
      std::string fields;
      auto add = [&fields](const char* field) { fields += fields.empty() ? field : std::string(", ") + field; };
      if (entry.Name.Length != 0) add("Name");
      if (entry.Ext.Length != 0) add("Ext");
      if (entry.Offset != 0) add("Offset");
      if (entry.Size != 0) add("Size");
      if (!fields.empty()) found.push_back(where + ": " + fields + ": unused entry is not empty");
      continue;
    }
    CheckName(&found, where, "Name", entry.Name);
    CheckName(&found, where, "Ext", entry.Ext);
    if (entry.Offset < 0) found.push_back(where + ": Offset: " + std::to_string(entry.Offset) + " is negative");
    if (entry.Size < 0) found.push_back(where + ": Size: " + std::to_string(entry.Size) + " is negative");
    if (entry.Offset < 0 || entry.Size < 0) continue;
    int64_t end = int64_t{entry.Offset} + entry.Size;
    if (end > lastEnd) lastEnd = end;
    if (end > dataLength) {
      found.push_back(where + ": Offset, Size: member ends at " + std::to_string(end) +
                      ", past the end of the data file at " + std::to_string(dataLength));
    }
    if (entry.Size == 0) continue;
    // Each pair is reported once, at the later entry.
    for (int32_t j = 1; j < i; j++) {
      MemberEntry other = DecodeEntry(header, j);
      if (other.Offset < 0 || other.Size <= 0) continue;
      int64_t otherEnd = int64_t{other.Offset} + other.Size;
      if (entry.Offset < otherEnd && other.Offset < end) {
        found.push_back(where + ": Offset, Size: member overlaps entry " + std::to_string(j));
      }
    }
  }
  int32_t next = GetLe32(header + NextOffsetField);
  if (lastEnd == dataLength) {
    if (next != lastEnd) {
      found.push_back("header: NextOffset: " + std::to_string(next) + " is not " + std::to_string(lastEnd) +
                      ", the end of the last member and of the data file");
    }
  } else {
    if (next != lastEnd) {
      found.push_back("header: NextOffset: " + std::to_string(next) + " is not " + std::to_string(lastEnd) +
                      ", the end of the last member");
    }
    if (next != dataLength) {
      found.push_back("header: NextOffset: " + std::to_string(next) + " is not " +
                      std::to_string(dataLength) + ", the length of the data file");
    }
  }
  return found;
}

std::vector<std::string> CheckLauncherFile(const LauncherFile& file) {
  std::vector<std::string> found;
  if (file.BaseGiven && file.FoundByTitle) {
    found.push_back("data file: DataFileBase: the data file starts at " + std::to_string(file.Base) +
                    ", not at the base " + std::to_string(file.RequestedBase));
  }
  if (!file.HeaderComplete()) {
    found.push_back("header: cut short: the file ends " + std::to_string(file.HeaderBytes) +
                    " bytes into the " + std::to_string(HeaderSize) + "-byte header");
    return found;
  }
  std::vector<std::string> header = CheckHeader(file.Header.data(), file.DataLength());
  found.insert(found.end(), header.begin(), header.end());
  return found;
}

std::string UnsafeNameReason(const std::string& name) {
  if (name.empty() || name == ".") return "it names no file";
  if (name.find("..") != std::string::npos) return "it holds \"..\"";
  for (unsigned char c : name) {
    if (c == '/' || c == '\\') return "it holds a path separator";
    if (c == ':') return "it holds a drive letter or colon";
    if (c < 32 || c == 127) return "it holds a control character";
  }
  // DOS opens the device whatever extension follows, so NUL.TXT is NUL.
  std::string stem = name.substr(0, name.find('.'));
  for (char& c : stem) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  static const char* const Devices[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* device : Devices) {
    if (stem == device) return "it is the DOS device name " + stem;
  }
  if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
      stem[3] >= '1' && stem[3] <= '9') {
    return "it is the DOS device name " + stem;
  }
  return "";
}

}  // namespace ferrolith
