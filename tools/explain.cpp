// check --explain: the launch sequence played over a launcher file, from
// the verdict and the launcher's own lists (launcher/members.h), looked up
// by the member store's rules: what is written, started and removed in each
// mode, and where the launcher stops, with which error number.
#include <set>
#include <sstream>

#include "launcher/members.h"
#include "memberstore/membername.h"
#include "platform/platform.h"
#include "tools/commands.h"

namespace ferrolith {

namespace {

// The failure lines the launcher ends with, in its own words.
const std::string FileNotFound = FailureText(ErrorFileNotFound);
const std::string InvalidData = FailureText(ErrorInvalidData);
const std::string ReadShort = FailureText(ErrorReadShort);

// The waiting line as the launcher writes it: its prefix, then the text.
std::string WaitingText() {
  std::string text;
  for (const PrefixPiece& piece : StatusPrefix) text += piece.Text;
  return text + WaitingLine;
}

// The separator goes before a name and depends on its place: nothing before the first, " and "
// before the last, ", " otherwise. A, B and C come out as "A, B and C", one name as itself, an
// empty list as "".
std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); i++) {
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return text;
}

// Plays `mode` and writes its steps; returns whether it runs to its end.
bool PlayMode(std::ostream& out, const LauncherFile& file, const Verdict& verdict, Mode mode) {
  const uint8_t* header = file.Header.data();
  out << "  prints \"" << WaitingText() << "\"\n";
  if (!file.HeaderComplete()) {
    out << "  reads the header at base " << file.Base << ": the file ends " << file.HeaderBytes
        << " bytes into it; stops with " << ReadShort << ", writing nothing\n";
    return false;
  }
  int32_t count = GetLe16(header + MemberCountField);
  if (count > MaxMembers) {
    out << "  reads the header: MemberCount " << count << " is over " << MaxMembers << "; stops with "
        << InvalidData << " at its first request, writing nothing\n";
    return false;
  }
  // What the run has written and not yet removed, in the order written.
  std::vector<std::string> written;
  auto stays = [&] {
    return written.empty() ? std::string()
                           : "; " + JoinNames(written) + (written.size() == 1 ? " stays" : " stay") + " behind";
  };
  for (const AskedMember& asked : AskedMembers()) {
    if (!ModeWrites(mode, *asked.Asked)) continue;
    bool any = false;
    int32_t previous = 0;
    for (const EntryVerdict& judged : verdict.Entries) {
      if (!Answers(judged.Entry, asked.Lookup)) continue;
      const MemberEntry& entry = judged.Entry;
      out << "  writes " << asked.Name << " from entry " << judged.Index;
      if (entry.Offset < 0 || entry.Size < 0) {
        out << ": a negative offset or size; stops with " << InvalidData << stays() << "\n";
        return false;
      }
      if (entry.Size > 0 && int64_t{entry.Offset} + entry.Size > file.DataLength()) {
        bool known = false;
        for (const std::string& name : written) known = known || name == asked.Name;
        if (!known) written.push_back(asked.Name);
        out << ": the member reaches past the end of the file; stops with " << ReadShort << ", "
            << asked.Name << " cut short" << stays() << "\n";
        return false;
      }
      out << " (" << entry.Size << (entry.Size == 1 ? " byte" : " bytes");
      if (previous != 0) out << ", replacing the copy of entry " << previous;
      out << ")\n";
      previous = judged.Index;
      if (!any) {
        bool known = false;
        for (const std::string& name : written) known = known || name == asked.Name;
        if (!known) written.push_back(asked.Name);
      }
      any = true;
    }
    if (!any) out << "  writes " << asked.Name << ": not in the data file, so nothing is written\n";
  }
  auto isWritten = [&](const std::string& name) {
    for (const std::string& w : written) {
      if (w == name) return true;
    }
    return false;
  };
  const NameList& programs = mode == FullShow ? FullShowPrograms : ReaderOnlyPrograms;
  for (int32_t i = 0; i < programs.Count; i++) {
    std::string name = UpperAscii(NameOf(programs, i));
    out << "  starts " << name;
    if (!isWritten(name)) {
      out << ": not written by this run, so nothing runs, not even a file of that name in the folder (a start "
             "is not checked); goes on";
    }
    out << "\n";
  }
  std::vector<const NameList*> removals;
  if (mode == FullShow) removals.push_back(&FullShowRemovals);
  removals.push_back(&CommonRemovals);
  for (const NameList* list : removals) {
    for (int32_t i = 0; i < list->Count; i++) {
      std::string name = UpperAscii(NameOf(*list, i));
      if (!isWritten(name)) {
        out << "  removes " << name
            << ": not written by this run, so not there (a file of that name in the folder is left as it is), "
               "stops with "
            << FileNotFound << stays() << "\n";
        return false;
      }
      out << "  removes " << name << "\n";
      for (size_t k = 0; k < written.size(); k++) {
        if (written[k] == name) written.erase(written.begin() + static_cast<std::ptrdiff_t>(k));
      }
    }
  }
  out << "  clears the screen, shows the four credit lines and ends with status 0";
  if (!written.empty()) out << "; " << JoinNames(written) << (written.size() == 1 ? " stays" : " stay");
  out << "\n";
  return true;
}

}  // namespace

void WriteExplanation(std::ostream& out, const LauncherFile& file, const Verdict& verdict) {
  out << "data file " << DescribeBase(file);
  if (file.Image != nullptr) {
    out << ", read by the " << file.Image->Target << " launcher in front";
  } else if (file.Mark.Found && file.Mark.Base == file.Base) {
    out << ", read by the "
        << (file.MarkedTarget != nullptr ? file.MarkedTarget->Target : "target " + std::to_string(file.Mark.Target))
        << " launcher in front";
  } else {
    out << "; the launcher in front reads it there only if it was built with base " << file.Base;
  }
  out << "\n";
  // Under a name it does not open itself as, the launcher never reaches
  // the sequence below: that is said first, and the sequence is what it
  // would do as the name that fixes it.
  std::string named = NameProblem(file);
  if (!named.empty()) out << named << "\n";
  if (!verdict.Faults.empty()) {
    out << "not sound: " << verdict.Faults.size()
        << (verdict.Faults.size() == 1 ? " problem" : " problems") << " ('ferrolith check' names them)\n";
  }
  std::string as = named.empty() ? "" : std::string("as ") + ArchiveName + ", ";
  out << as << "full show (no argument):\n";
  bool full = PlayMode(out, file, verdict, FullShow);
  out << as << "reader alone (any argument):\n";
  bool reader = PlayMode(out, file, verdict, ReaderOnly);
  out << "with \"/(C)\": shows the Notice (the launcher's own text; the data file's Banner is never shown) "
         "and waits for Enter, then runs as the reader alone\n";
  std::string end = full && reader ? "runs this file to its end in both modes"
                    : full         ? "stops on this file in the reader-alone mode"
                    : reader       ? "stops on this file in the full show"
                                   : "stops on this file in both modes";
  if (named.empty()) {
    out << "the launcher " << end << "\n";
  } else {
    out << "as it stands the launcher does not run this file; as " << ArchiveName << " alone in its folder it "
        << end << "\n";
  }
}

}  // namespace ferrolith
