// libFuzzer target: ferrolith's reading of a launcher file (locating the
// data file, check, list as a table and as JSON) on arbitrary bytes.
//
// Input: one byte of flags (bit 0: the base is given, as with --base), two
// bytes of base (little-endian), then the launcher file. Nothing may crash
// or throw anything but a ToolError; the JSON listing must be well-formed;
// a file that check finds sound must extract in the launcher's member
// store (through the in-memory platform) exactly as the directory says; and
// judged with --partial and without, the verdicts differ only by the
// missing members.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "memberstore/datafile.h"
#include "memberstore/membername.h"
#include "memberstore/memberstore.h"
#include "tests/fake/fake_platform.h"
#include "tests/fuzz/json.h"
#include "tests/fuzz/launcher_input.h"
#include "tools/commands.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  fprintf(stderr, "tool_fuzz: %s\n", what.c_str());
  abort();
}

// The member store's view of a file check found sound: every entry, asked
// for by its NAME.EXT, comes out as the bytes its directory entry names
// (the later of two with one name).
void ExtractAsTheLauncher(const std::vector<uint8_t>& file, const ferrolith::LauncherFile& located) {
  const uint8_t* header = located.Header.data();
  std::map<std::string, MemberEntry> last;
  for (int32_t i = 1; i <= ferrolith::UsedEntries(header); i++) {
    MemberEntry entry = DecodeEntry(header, i);
    last[ferrolith::FieldText(entry.Name) + "." + ferrolith::FieldText(entry.Ext)] = entry;
  }
  for (const auto& [request, entry] : last) {
    FakeReset();
    Fake.Files["tolvreen.exe"] = file;
    DataFileBase = located.Base;
    CountedText member{};
    AssignBytes(&member, reinterpret_cast<const uint8_t*>(request.data()),
                static_cast<int32_t>(request.size()));
    FakeOutcome outcome = FakeRun([&] { ExtractMember(TextOf("tolvreen.exe"), member); });
    std::string printable = ferrolith::Printable(request);
    if (outcome.Stopped)
      Fail("check passes " + printable + " but the launcher stops with " + std::to_string(outcome.Error));
    MemberRequest made;
    MakeRequest(member, &made);
    const CountedText& upper = made.Upper;
    auto written = Fake.Files.find(std::string(reinterpret_cast<const char*>(upper.Chars), upper.Length));
    if (written == Fake.Files.end()) Fail("check passes " + printable + " but the launcher cannot find it");
    size_t start = static_cast<size_t>(located.Base) + static_cast<size_t>(entry.Offset);
    std::vector<uint8_t> expected(
        file.begin() + static_cast<std::ptrdiff_t>(start),
        file.begin() + static_cast<std::ptrdiff_t>(start + static_cast<size_t>(entry.Size)));
    if (written->second != expected) Fail("the launcher writes other bytes for " + printable);
  }
}

// The verdict says the launcher stops on a file exactly when one of the
// launcher's own requests stops the member store (error 13 or 100).
void LauncherStopsAsTheVerdictSays(const std::vector<uint8_t>& file, const ferrolith::LauncherFile& located,
                                   const ferrolith::Verdict& verdict) {
  bool stops = false;
  for (const ferrolith::AskedMember& asked : ferrolith::AskedMembers()) {
    FakeReset();
    Fake.Files["tolvreen.exe"] = file;
    DataFileBase = located.Base;
    FakeOutcome outcome = FakeRun([&] { ExtractMember(TextOf("tolvreen.exe"), TextOf(NameOf(*asked.Asked))); });
    stops = stops || outcome.Stopped;
  }
  if (stops != !verdict.LauncherStops.empty()) {
    Fail(stops ? "the launcher stops on a file the verdict lets pass"
               : "the verdict says the launcher stops (" + verdict.LauncherStops + ") but it runs");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LauncherInput input;
  if (!ReadLauncherInput(data, size, &input)) return 0;
  if (input.Path.empty()) Fail("cannot prepare the in-memory file");
  bool baseGiven = input.BaseGiven;
  int32_t base = input.Base;
  const std::vector<uint8_t>& file = input.File;
  const std::string& path = input.Path;

  try {
    ferrolith::LauncherFile located = ferrolith::OpenLauncherFile(path, base, baseGiven);
    // A base given is read as given, and so is the one an image's mark
    // names, wherever it lies (past the file's end the header is cut);
    // one found otherwise lies inside the file.
    bool marked = located.Mark.Found && located.Base == located.Mark.Base;
    if (baseGiven ? located.Base != base
                  : !marked && (located.Base < 0 || located.Base > static_cast<int64_t>(file.size())))
      Fail("a base neither given, nor marked, nor inside the file");
    ferrolith::Verdict verdict = ferrolith::Judge(located, true);
    if (located.HeaderComplete()) LauncherStopsAsTheVerdictSays(file, located, verdict);
    // Judged asking for the launcher's members too, the verdict keeps
    // every fault and adds only the missing members.
    ferrolith::Verdict full = ferrolith::Judge(located, false);
    if (full.LauncherStops != verdict.LauncherStops) Fail("--partial changes why the launcher stops");
    if (full.MembersEnd != verdict.MembersEnd || full.Entries.size() != verdict.Entries.size())
      Fail("--partial changes the entries");
    size_t kept = 0;
    for (const std::string& fault : full.Faults) {
      if (kept < verdict.Faults.size() && fault == verdict.Faults[kept]) {
        kept++;
      } else if (fault.rfind("members: ", 0) != 0) {
        Fail("without --partial a fault that is not a missing member: " + fault);
      }
    }
    if (kept != verdict.Faults.size()) Fail("without --partial a fault is lost: " + verdict.Faults[kept]);
    if (located.HeaderComplete() && full.Faults.size() - kept != ferrolith::MissingMembers(located.Header.data()).size())
      Fail("without --partial the faults are not one a missing member");
    const std::vector<std::string>& problems = verdict.Faults;
    if (!located.HeaderComplete()) {
      if (problems.empty()) Fail("check passes a header cut short");
      return 0;
    }
    std::ostringstream table, json;
    ferrolith::WriteTable(table, located, verdict);
    ferrolith::WriteJson(json, located, verdict);
    if (!Json(json.str()).Document()) Fail("list --json is not JSON:\n" + json.str());
    if (problems.empty()) ExtractAsTheLauncher(file, located);
  } catch (const ferrolith::ToolError&) {
    // A refusal with a message is a sound answer to a bad file.
  }
  return 0;
}
