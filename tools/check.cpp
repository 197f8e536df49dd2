// The one verdict on a data file: the invariants a sound data file meets,
// the names extract may write, and the members the launcher asks for.
// check prints it, extract and list act on it.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "launcher/members.h"
#include "memberstore/membername.h"
#include "platform/common.h"
#include "platform/platform.h"
#include "tools/output.h"
#include "tools/verdict.h"

namespace ferrolith {

namespace {

// `parts` one after the other, made in one piece of memory: a verdict on a
// damaged header has hundreds of lines.
std::string Join(std::initializer_list<std::string_view> parts) {
  size_t length = 0;
  for (std::string_view part : parts) length += part.size();
  std::string text;
  text.reserve(length);
  for (std::string_view part : parts) text.append(part);
  return text;
}

// The launcher upper-cases a request before it compares, so an entry name
// that upper-casing changes can never match.
bool HasLowerCase(const std::string& text) {
  for (unsigned char c : text) {
    if (UpperCaseLetter(c) != c) return true;
  }
  return false;
}

// Why extract refuses an entry's name (`name`, its EntryFileName), or an
// empty string: a name it could not write safely, or one pack never writes.
std::string EntryNameProblem(const MemberEntry& entry, const std::string& name) {
  if (entry.Name.Length > NameCapacity || entry.Ext.Length > ExtCapacity) return "its name field is damaged";
  std::string unsafe = UnsafeNameReason(name);
  if (!unsafe.empty()) return unsafe;
  std::string stem, ext;
  if (entry.Name.Length == 0) return "it has no name before the dot, which pack never writes";
  if (!MemberNameProblem(name, &stem, &ext).empty()) return "it does not fit 8.3, which pack never writes";
  return "";
}

template <int32_t Capacity>
void CheckField(std::vector<std::string>* faults, int32_t index, const char* field,
                const CountedString<Capacity>& s) {
  const std::string where = "entry " + std::to_string(index);
  if (s.Length > Capacity) {
    faults->push_back(
        Join({where, ": ", field, ": length ", std::to_string(s.Length), " is over ", std::to_string(Capacity)}));
    return;
  }
  const std::string text = FieldText(s);
  if (HasLowerCase(text)) {
    faults->push_back(Join({where, ": ", field, ": \"", Printable(text),
                            "\" has lower-case letters, so the launcher can never find it"}));
  } else if (Capacity == NameCapacity && text.find('.') != std::string::npos) {
    // A request is split at its first dot, so its stem never holds one (an
    // extension may).
    faults->push_back(
        Join({where, ": ", field, ": \"", Printable(text), "\" holds a dot, so the launcher can never find it"}));
  }
}

std::string JoinIndexes(const std::vector<int32_t>& indexes) {
  std::string text;
  for (int32_t i : indexes) text += (text.empty() ? "" : ", ") + std::to_string(i);
  return text;
}

}  // namespace

std::string UnsafeNameReason(const std::string& name) {
  if (name.empty() || name == ".") return "it names no file";
  if (name.find("..") != std::string::npos) return "it holds \"..\"";
  for (unsigned char c : name) {
    if (c == '/' || c == '\\') return "it holds a path separator";
    if (c == ':') return "it holds a drive letter or colon";
    if (c < 32 || c == 127) return "it holds a control character";
    // A blank ends an argument on the launcher's command line and in most
    // shells, so such a name could never be started or typed plainly.
    if (c == ' ') return "it holds a blank";
  }
  // DOS opens the device whatever extension follows, so NUL.TXT is NUL.
  int32_t dot = FirstDot(reinterpret_cast<const uint8_t*>(name.data()), static_cast<int32_t>(name.size()));
  std::string stem = UpperAscii(dot < 0 ? name : name.substr(0, static_cast<size_t>(dot)));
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

std::string MemberNameProblem(const std::string& name, std::string* stem, std::string* ext) {
  int32_t dot = FirstDot(reinterpret_cast<const uint8_t*>(name.data()), static_cast<int32_t>(name.size()));
  *stem = dot < 0 ? name : name.substr(0, static_cast<size_t>(dot));
  *ext = dot < 0 ? "" : name.substr(static_cast<size_t>(dot) + 1);
  bool fits = !stem->empty() && stem->size() <= NameCapacity && ext->size() <= ExtCapacity &&
              ext->find('.') == std::string::npos;
  // Blanks end an argument on the launcher's command line, so a name with
  // one could never be started.
  for (unsigned char c : name) fits = fits && c > 32 && c != 127;
  if (!fits) return "member name does not fit 8.3 (NAME.EXT)";
  std::string unsafe = UnsafeNameReason(name);
  if (!unsafe.empty()) return "member name " + name + " could not be extracted: " + unsafe;
  return "";
}

std::string FailureText(int32_t error) {
  char line[FailureLineCapacity];
  int32_t length = FormatFailureLine(line, static_cast<uint32_t>(error), 0, 0);
  std::string text(line, static_cast<size_t>(length));
  return text.substr(0, text.find(" at "));
}

bool OnList(const NameList& list, const std::string& upper) {
  for (int32_t i = 0; i < list.Count; i++) {
    if (UpperAscii(NameOf(list, i)) == upper) return true;
  }
  return false;
}

bool LauncherOpensItselfAs(const std::string& name) { return UpperAscii(name) == UpperAscii(ArchiveName); }

namespace {

// What the launcher does when the data file lacks `asked`'s member.
std::string MissingConsequence(const AskedMember& asked) {
  const Request& request = *asked.Asked;
  const std::string& name = asked.Name;
  bool started = OnList(FullShowPrograms, name) || (!request.FullShowOnly && OnList(ReaderOnlyPrograms, name));
  bool removed = OnList(FullShowRemovals, name) || OnList(CommonRemovals, name);
  std::string consequence = request.FullShowOnly ? "the full show asks for it" : "both modes ask for it";
  // The launcher starts and removes only what this run wrote: a file of
  // the member's name in the folder is the user's and is left alone.
  if (started) consequence += "; it is never started, nor a file of that name in the folder";
  if (removed) {
    consequence += "; the launcher stops with error 2 when it removes it after the programs ran, leaving "
                   "files behind and a file of that name in the folder as it is";
  }
  if (!started && !removed) consequence += "; the programs that read it find no such file";
  return consequence;
}

}  // namespace

const std::vector<AskedMember>& AskedMembers() {
  static const std::vector<AskedMember> asked = [] {
    std::vector<AskedMember> list;
    for (int32_t r = 0; r < RequestCount; r++) {
      AskedMember member;
      member.Asked = &Requests[r];
      MakeRequest(TextOf(NameOf(Requests[r])), &member.Lookup);
      member.Name = UpperAscii(NameOf(Requests[r]));
      member.Missing = MissingConsequence(member);
      list.push_back(member);
    }
    return list;
  }();
  return asked;
}

std::vector<MissingMember> MissingMembers(const uint8_t* header) {
  std::vector<MissingMember> missing;
  // Each entry decoded once for all the requests.
  std::vector<MemberEntry> entries;
  for (int32_t i = 1; i <= UsedEntries(header); i++) entries.push_back(DecodeEntry(header, i));
  for (const AskedMember& asked : AskedMembers()) {
    // The launcher's own lookup.
    bool found = false;
    for (size_t i = 0; i < entries.size() && !found; i++) found = Answers(entries[i], asked.Lookup);
    if (!found) missing.push_back({asked.Name, asked.Missing});
  }
  return missing;
}

namespace {

// One header's judgement as its steps build it: the header, the data
// file's length, the verdict so far, and what the entries leave for the
// steps after them.
struct HeaderJudgement {
  const uint8_t* Header;
  int64_t DataLength;
  int32_t Count;  // MemberCount as it stands
  Verdict Result;
  // Where the used members end (the header's end when none is used).
  int64_t LastEnd = HeaderSize;
  // The used entries whose member reaches past the end of the data file.
  struct PastTheEnd {
    int32_t Index;
    int64_t End;
    bool Asked;
  };
  std::vector<PastTheEnd> PastEnd;

  void Fault(std::string line) { Result.Faults.push_back(std::move(line)); }
};

// MemberCount over 100, Reserved not zero.
void JudgeCounts(HeaderJudgement* j) {
  if (j->Count > MaxMembers) {
    j->Fault("header: MemberCount: " + std::to_string(j->Count) + " is over " + std::to_string(MaxMembers));
    j->Result.LauncherStops =
        "MemberCount " + std::to_string(j->Count) + " is over " + std::to_string(MaxMembers);
  }
  int32_t reserved = GetLe32(j->Header + ReservedField);
  if (reserved != 0) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(reserved));
    j->Fault(std::string("header: Reserved: ") + text + " is not zero");
  }
}

// An unused entry must be empty. It needs only its two lengths and two
// numbers, read where they stand; most of the hundred are unused.
void JudgeUnusedEntry(HeaderJudgement* j, int32_t i) {
  const uint8_t* raw = j->Header + EntriesField + EntrySize * (i - 1);
  bool name = raw[EntryNameField] != 0, ext = raw[EntryExtField] != 0;
  bool offset = GetLe32(raw + EntryOffsetField) != 0, size = GetLe32(raw + EntrySizeField) != 0;
  if (!name && !ext && !offset && !size) return;
  std::string fields;
  auto add = [&fields](const char* field) { fields += fields.empty() ? field : std::string(", ") + field; };
  if (name) add("Name");
  if (ext) add("Ext");
  if (offset) add("Offset");
  if (size) add("Size");
  j->Fault(Join({"entry ", std::to_string(i), ": ", fields, ": unused entry is not empty"}));
}

// The request a used entry answers, if any.
void FindRequest(EntryVerdict* judged) {
  for (const AskedMember& asked : AskedMembers()) {
    if (!Answers(judged->Entry, asked.Lookup)) continue;
    judged->AskedAs = asked.Name;
    judged->FullShowOnly = asked.Asked->FullShowOnly;
    return;
  }
}

// A used entry: its name, its fields, and where its member lies.
void JudgeUsedEntry(HeaderJudgement* j, int32_t i) {
  const std::string where = "entry " + std::to_string(i);
  EntryVerdict judged;
  judged.Index = i;
  judged.Entry = DecodeEntry(j->Header, i);
  const MemberEntry& entry = judged.Entry;
  judged.Name = EntryFileName(entry);
  judged.Unsafe = EntryNameProblem(entry, judged.Name);
  FindRequest(&judged);
  // Only a member the launcher asks for can make it stop.
  const char* neverAsked = judged.AskedAs.empty() ? "; the launcher never asks for it" : "";
  bool damaged = entry.Name.Length > NameCapacity || entry.Ext.Length > ExtCapacity;
  // With MemberCount over 100 the slots past the real members count as
  // used; an empty one among them is said once, by the count.
  bool emptySlot = j->Count > MaxMembers && entry.Name.Length == 0 && entry.Ext.Length == 0 &&
                   entry.Offset == 0 && entry.Size == 0;
  if (!judged.Unsafe.empty() && !damaged && !emptySlot) {
    j->Fault(Join({where, ": Name, Ext: \"", Printable(judged.Name), "\": extract refuses it: ", judged.Unsafe}));
  }
  CheckField(&j->Result.Faults, i, "Name", entry.Name);
  CheckField(&j->Result.Faults, i, "Ext", entry.Ext);
  if (entry.Offset < 0)
    j->Fault(Join({where, ": Offset: ", std::to_string(entry.Offset), " is negative", neverAsked}));
  if (entry.Size < 0) j->Fault(Join({where, ": Size: ", std::to_string(entry.Size), " is negative", neverAsked}));
  std::string& stops = j->Result.LauncherStops;
  if (entry.Offset < 0 || entry.Size < 0) {
    judged.Outside = true;
    if (stops.empty() && !judged.AskedAs.empty())
      stops = where + " (" + judged.AskedAs + ") has a negative offset or size";
    j->Result.Entries.push_back(std::move(judged));
    return;
  }
  int64_t end = int64_t{entry.Offset} + entry.Size;
  if (end > j->LastEnd) j->LastEnd = end;
  if (end > j->DataLength) {
    // An empty member is never read, so it is written (empty) wherever it
    // says it starts; only its fault is reported.
    judged.Outside = entry.Size > 0;
    j->PastEnd.push_back({i, end, !judged.AskedAs.empty()});
    if (stops.empty() && !judged.AskedAs.empty() && entry.Size > 0)
      stops = where + " (" + judged.AskedAs + ") reaches past the end of the file";
  }
  j->Result.Entries.push_back(std::move(judged));
}

// Each entry that overlaps earlier ones is reported once: the first of
// them and how many more, so a hundred members on one spot give a hundred
// lines, not five thousand. The members are taken in the order of their
// offsets, so each is compared only with those that start before it ends.
void JudgeOverlaps(HeaderJudgement* j) {
  std::vector<const EntryVerdict*> byOffset;
  byOffset.reserve(j->Result.Entries.size());
  for (const EntryVerdict& judged : j->Result.Entries) {
    if (judged.Entry.Offset >= 0 && judged.Entry.Size > 0) byOffset.push_back(&judged);
  }
  std::sort(byOffset.begin(), byOffset.end(), [](const EntryVerdict* a, const EntryVerdict* b) {
    return a->Entry.Offset != b->Entry.Offset ? a->Entry.Offset < b->Entry.Offset : a->Index < b->Index;
  });
  int32_t firstOverlap[MaxMembers + 1] = {};
  int32_t overlapCount[MaxMembers + 1] = {};
  for (size_t a = 0; a < byOffset.size(); a++) {
    int64_t end = int64_t{byOffset[a]->Entry.Offset} + byOffset[a]->Entry.Size;
    for (size_t b = a + 1; b < byOffset.size() && byOffset[b]->Entry.Offset < end; b++) {
      int32_t later = std::max(byOffset[a]->Index, byOffset[b]->Index);
      int32_t earlier = std::min(byOffset[a]->Index, byOffset[b]->Index);
      if (overlapCount[later]++ == 0 || earlier < firstOverlap[later]) firstOverlap[later] = earlier;
    }
  }
  for (int32_t i = 1; i <= MaxMembers; i++) {
    if (overlapCount[i] == 0) continue;
    std::string line =
        "entry " + std::to_string(i) + ": Offset, Size: member overlaps entry " + std::to_string(firstOverlap[i]);
    int32_t more = overlapCount[i] - 1;
    if (more > 0) line += " and " + std::to_string(more) + (more == 1 ? " other" : " others");
    j->Fault(line);
  }
}

// Where the members end: a data file cut short, members past its end, a
// NextOffset that is not their end.
void JudgeEnd(HeaderJudgement* j) {
  int32_t next = GetLe32(j->Header + NextOffsetField);
  int64_t lastEnd = j->LastEnd, dataLength = j->DataLength;
  j->Result.MembersEnd = lastEnd;
  if (lastEnd > dataLength && next == lastEnd) {
    // The header holds together and only the file is short: one fault, not
    // one for each member it cuts.
    std::vector<int32_t> indexes;
    for (const auto& past : j->PastEnd) indexes.push_back(past.Index);
    j->Fault("data file: cut short: its members end at " + std::to_string(lastEnd) +
             " (NextOffset), but the file holds " + std::to_string(dataLength) + " bytes of it; " +
             (indexes.size() == 1 ? "entry " : "entries ") + JoinIndexes(indexes) +
             (indexes.size() == 1 ? " reaches" : " reach") + " past the end");
    return;
  }
  for (const auto& past : j->PastEnd) {
    j->Fault(Join({"entry ", std::to_string(past.Index), ": Offset, Size: member ends at ", std::to_string(past.End),
                   ", past the end of the data file at ", std::to_string(dataLength),
                   past.Asked ? "" : "; the launcher never asks for it"}));
  }
  if (next != lastEnd) {
    int32_t used = UsedEntries(j->Header);
    j->Fault("header: NextOffset: " + std::to_string(next) + " is not " + std::to_string(lastEnd) +
             (lastEnd == HeaderSize && used == 0 ? ", the end of the header (there are no members)"
              : lastEnd == dataLength            ? ", the end of the last member and of the data file"
                                                 : ", the end of the last member"));
  }
}

// Judges a complete header on its own: the format's invariants and the
// names extract would refuse. `dataLength` is the length of the data file.
Verdict JudgeHeader(const uint8_t* header, int64_t dataLength) {
  HeaderJudgement j;
  j.Header = header;
  j.DataLength = dataLength;
  j.Count = GetLe16(header + MemberCountField);
  JudgeCounts(&j);
  int32_t used = UsedEntries(header);
  j.Result.Entries.reserve(static_cast<size_t>(used));
  for (int32_t i = 1; i <= MaxMembers; i++) {
    if (i > used) {
      JudgeUnusedEntry(&j, i);
    } else {
      JudgeUsedEntry(&j, i);
    }
  }
  JudgeOverlaps(&j);
  JudgeEnd(&j);
  return std::move(j.Result);
}

}  // namespace

std::string NameProblem(const LauncherFile& file) {
  std::string folder = DirectoryName(file.Path), name = BaseName(file.Path);
  if (!LauncherOpensItselfAs(name)) {
    return "started as " + name + " the launcher stops at once with " + FailureText(ErrorFileNotFound) +
           ": it opens its own file only as " + ArchiveName + " (rename it to " + ArchiveName + ")";
  }
  // Another file of the launcher's name in other case: the POSIX launcher
  // opens the exact name first, DOS and Windows either of them.
  struct stat own;
  if (fstat(file.File.Get(), &own) != 0) return "";
  std::vector<std::string> others;
  if (DIR* listing = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(listing)) {
      struct stat status;
      if (entry->d_name == name || !LauncherOpensItselfAs(entry->d_name)) continue;
      if (stat((folder + "/" + entry->d_name).c_str(), &status) == 0 && SameFile(status, own)) continue;
      others.push_back(entry->d_name);
    }
    closedir(listing);
  }
  if (others.empty()) return "";
  std::sort(others.begin(), others.end());
  return "its folder also holds " + others[0] +
         ", another file, which the launcher started as " + name + " may open instead (the POSIX launcher opens " +
         ArchiveName + " when it is there); keep one of them";
}

Verdict Judge(const LauncherFile& file, bool partial, bool renamed) {
  Verdict verdict;
  std::vector<std::string> located;
  std::string named = renamed ? "" : NameProblem(file);
  if (!named.empty()) located.push_back("file: name: " + named);
  if (file.Image != nullptr && file.Image->Base != file.Base) {
    located.push_back(std::string("data file: DataFileBase: the ") + file.Image->Target +
                      " launcher in front reads its data file at " + std::to_string(file.Image->Base) +
                      ", not at " + std::to_string(file.Base));
  } else if (file.Image == nullptr && file.Mark.Found && file.Mark.Base != file.Base) {
    located.push_back("data file: DataFileBase: the launcher in front reads its data file at " +
                      std::to_string(file.Mark.Base) + " (its image mark says so), not at " +
                      std::to_string(file.Base));
  }
  if (!file.TitleAtBase) {
    // The launcher never checks the Title, so this is a fault of the header
    // it reads, not a reason to look elsewhere; where a Title does stand is
    // said, for a wrong --base or a data file moved behind its image.
    std::string title = FieldText(DecodeString<TitleCapacity>(file.Header.data() + TitleField));
    std::string line = "header: Title: \"" + Printable(title) + "\" is not \"" +
                       FieldText(DataFileTitle) + "\"";
    for (int64_t other : TitleBases(file, 0, 2)) {
      if (other == file.Base) continue;
      line += "; a data file title stands at base " + std::to_string(other);
      break;
    }
    located.push_back(line);
  }
  if (!file.HeaderComplete()) {
    verdict.Faults = located;
    verdict.Faults.push_back("header: cut short: the file ends " + std::to_string(file.HeaderBytes) +
                             " bytes into the " + std::to_string(HeaderSize) + "-byte header");
    verdict.LauncherStops = "its header is cut short";
    return verdict;
  }
  verdict = JudgeHeader(file.Header.data(), file.DataLength());
  verdict.Faults.insert(verdict.Faults.begin(), located.begin(), located.end());
  int64_t after = file.DataLength() - verdict.MembersEnd;
  if (after > 0) {
    // Bytes the launcher never reads: a tampered file may carry a second
    // data file there for other readers to find.
    std::string line = "data file: " + std::to_string(after) + (after == 1 ? " byte" : " bytes") +
                       " after the last member (from position " +
                       std::to_string(int64_t{file.Base} + verdict.MembersEnd) +
                       " to the end of the file), which the launcher never reads";
    std::vector<int64_t> decoy = TitleBases(file, int64_t{file.Base} + verdict.MembersEnd, 1);
    if (!decoy.empty()) line += "; they hold another data file's header at base " + std::to_string(decoy[0]);
    verdict.Faults.push_back(line);
  }
  if (!partial) {
    for (const MissingMember& missing : MissingMembers(file.Header.data())) {
      verdict.Faults.push_back(Join({"members: ", missing.Name, ": missing; ", missing.Consequence}));
    }
  }
  return verdict;
}

}  // namespace ferrolith
