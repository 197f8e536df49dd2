// check --explain on damaged launcher files, each held against the real
// POSIX launcher run on the same file in both modes: the error it stops
// with (or its end), the files it leaves behind, and the last line's word
// on both modes; and which copy of a member of two entries replaces which.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>

#include "memberstore/datafile.h"
#include "tests/support/show.h"
#include "tests/tool/support.h"

namespace {

// What one mode's part of an explanation says: the error it stops with (0
// when it runs to its end) and the files that stay, sorted.
struct Said {
  int Error = 0;
  std::vector<std::string> Staying;
};

Said Part(const std::string& part) {
  Said said;
  std::smatch found;
  if (std::regex_search(part, found, std::regex("stops with Runtime error (\\d{3})([^\\n]*)"))) {
    said.Error = std::stoi(found[1]);
    std::smatch stay;
    std::string rest = found[2];
    if (std::regex_search(rest, stay, std::regex("; ([^;]*) stays? behind$"))) said.Staying = ListedNames(stay[1]);
  } else if (std::regex_search(part, found, std::regex("ends with status 0; ([^\\n]*) stays?(?:\\n|$)"))) {
    said.Staying = ListedNames(found[1]);
  }
  return said;
}

// What the real launcher did: its status and the files it left, sorted,
// its own file left out.
Said Launch(const Bytes& file, const std::vector<std::string>& arguments) {
  TempDir dir;
  WriteFile(dir / "tolvreen.exe", file, 0755);
  std::vector<std::string> argv = {"./tolvreen.exe"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  RunResult run = RunProgram(dir.Path(), argv, {.NoInput = true});
  Said did;
  did.Error = run.Status;
  for (const std::string& name : DirectoryNames(dir.Path()))
    if (name != "tolvreen.exe") did.Staying.push_back(name);
  return did;
}

struct Damage {
  const char* Label;
  // Changes the packed file; `base` is where its data file starts and
  // `entry(name)` the header offset of that member's entry.
  std::function<void(Bytes& file, int32_t base, const std::function<size_t(const std::string&)>& entry)> Make;
  int FullShow, ReaderAlone;  // the error each mode ends with, 0 for none
  const char* LastLine;
};

TEST(Explain, SaysWhatTheLauncherDoesWithADamagedFile) {
  // The show of little programs that end at once, packed for this build's
  // POSIX launcher in the order of the directory.
  TempDir dir;
  std::vector<std::string> files;
  for (const std::string& name : ShowOrder) {
    bool program = std::find(ShowPrograms.begin(), ShowPrograms.end(), name) != ShowPrograms.end();
    WriteFile(dir / name, program ? "#!/bin/sh\nexit 0\n" : name + " holds some bytes\n", 0755);
    files.push_back(dir / name);
  }
  ASSERT_EQ(mkdir((dir / "packed").c_str(), 0755), 0);
  std::vector<std::string> args = {"pack", "-q", "-o", dir / "packed/tolvreen.exe"};
  args.insert(args.end(), files.begin(), files.end());
  RunResult packed = RunTool(args);
  ASSERT_EQ(packed.Status, 0) << packed.Err;
  Bytes show = ReadFile(dir / "packed/tolvreen.exe");
  std::smatch found;
  std::string json = RunTool({"check", "--json", dir / "packed/tolvreen.exe"}).Out;
  ASSERT_TRUE(std::regex_search(json, found, std::regex("\"base\": (\\d+)"))) << json;
  int32_t base = std::stoi(found[1]);

  const Damage damages[] = {
      {"a header cut short", [](Bytes& f, int32_t b, auto) { f.resize(static_cast<size_t>(b) + 1000); }, 100, 100,
       "both modes"},
      {"a header cut one byte short", [](Bytes& f, int32_t b, auto) { f.resize(static_cast<size_t>(b) + HeaderSize - 1); },
       100, 100, "both modes"},
      {"MemberCount over 100", [](Bytes& f, int32_t b, auto) { PutLe16(&f[b + MemberCountField], 101); }, 13, 13,
       "both modes"},
      {"an empty member past the end",
       [](Bytes& f, int32_t b, auto entry) {
         PutLe32(&f[entry("R7.BIN") + EntryOffsetField], static_cast<int32_t>(f.size()) - b + 5000);
         PutLe32(&f[entry("R7.BIN") + EntrySizeField], 0);
       },
       0, 0, "runs this file to its end in both modes"},
      {"a member only the full show writes, reaching past the end",
       [](Bytes& f, int32_t b, auto entry) {
         PutLe32(&f[entry("EIGHT.EXE") + EntryOffsetField], static_cast<int32_t>(f.size()) - b - 3);
       },
       100, 0, "stops on this file in the full show"},
      {"the last member cut short", [](Bytes& f, int32_t, auto) { f.resize(f.size() - 5); }, 100, 100, "both modes"},
      {"a member the reader asks for late, cut short",
       [](Bytes& f, int32_t b, auto entry) { PutLe32(&f[entry("R7.BIN") + EntrySizeField], static_cast<int32_t>(f.size()) - b); },
       100, 100, "both modes"},
      {"a negative size", [](Bytes& f, int32_t, auto entry) { PutLe32(&f[entry("NORMAL.COM") + EntrySizeField], -1); },
       13, 13, "both modes"},
      {"a negative offset of a member only the full show writes",
       [](Bytes& f, int32_t, auto entry) { PutLe32(&f[entry("L3.LBM") + EntryOffsetField], -2); }, 13, 0,
       "stops on this file in the full show"},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.Label);
    Bytes file = show;
    auto entry = [&](const std::string& name) {
      size_t index = static_cast<size_t>(std::find(ShowOrder.begin(), ShowOrder.end(), name) - ShowOrder.begin());
      return static_cast<size_t>(base) + EntriesField + EntrySize * index;
    };
    damage.Make(file, base, entry);
    TempDir folder;
    WriteFile(folder / "tolvreen.exe", file, 0755);
    RunResult explained = RunTool({"check", "--explain", folder / "tolvreen.exe"});
    const std::string& text = explained.Out;
    // A file the launcher stops on is never sound.
    if (damage.FullShow != 0 || damage.ReaderAlone != 0) EXPECT_EQ(explained.Status, 1) << text;
    size_t full = text.find("\nfull show"), reader = text.find("\nreader alone"), notice = text.find("\nwith \"/(C)\"");
    ASSERT_TRUE(full < reader && reader < notice && notice != std::string::npos) << text;
    Said saidFull = Part(text.substr(full, reader - full)), saidReader = Part(text.substr(reader, notice - reader));
    Said didFull = Launch(file, {}), didReader = Launch(file, {"x"});
    EXPECT_EQ(didFull.Error, damage.FullShow);
    EXPECT_EQ(didReader.Error, damage.ReaderAlone);
    EXPECT_EQ(saidFull.Error, didFull.Error) << text;
    EXPECT_EQ(saidReader.Error, didReader.Error) << text;
    EXPECT_EQ(saidFull.Staying, didFull.Staying) << text;
    EXPECT_EQ(saidReader.Staying, didReader.Staying) << text;
    std::vector<std::string> lines = Lines(text);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(damage.LastLine), std::string::npos) << lines.back();
  }
}

// Of two entries of one name the launcher copies both in turn, and the
// later copy is the file that stays.
TEST(Explain, SaysWhichCopyOfAMemberReplacesWhich) {
  TempDir dir;
  WriteFile(dir / "tolvreen.exe",
            BuildLauncherFile(DefaultDataFileBase, {MemberOfFile("TEXT.PAS", TextBytes("a")),
                                                    MemberOfFile("R7.BIN", TextBytes("r7")),
                                                    MemberOfFile("TEXT.PAS", TextBytes("note!"))}));
  RunResult explained = RunTool({"check", "--explain", dir / "tolvreen.exe"});
  std::vector<std::string> lines = Lines(explained.Out);
  for (const char* mode : {"full show (no argument):", "reader alone (any argument):"}) {
    SCOPED_TRACE(mode);
    auto at = std::find(lines.begin(), lines.end(), mode);
    ASSERT_NE(at, lines.end()) << explained.Out;
    auto first = std::find(at, lines.end(), "  writes TEXT.PAS from entry 1 (1 byte)");
    ASSERT_NE(first, lines.end()) << explained.Out;
    EXPECT_EQ(*(first + 1), "  writes TEXT.PAS from entry 3 (5 bytes, replacing the copy of entry 1)") << explained.Out;
  }
}

}  // namespace
