// `ferrolith check` against a table of broken headers, one per invariant,
// each with the exact lines it must print.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "memberstore/datafile.h"
#include "tests/support/datafile.h"
#include "tests/support/show.h"
#include "tests/tool/support.h"

namespace {

constexpr int32_t Base = DefaultDataFileBase;

// Three members back to back: A.EXE 100 bytes at 2437, B.COM 50 at 2537,
// C.TXT 30 at 2587; the data file is 2617 bytes long.
Bytes SoundFile() {
  return BuildLauncherFile(
      Base, {{"A", "EXE", Bytes(100, 'a')}, {"B", "COM", Bytes(50, 'b')}, {"C", "TXT", Bytes(30, 'c')}});
}

uint8_t* Header(Bytes& file) { return file.data() + Base; }
uint8_t* Entry(Bytes& file, int32_t index) { return Header(file) + EntriesField + EntrySize * (index - 1); }

struct BrokenHeader {
  const char* Label;
  std::vector<std::string> Options;
  std::function<void(Bytes&)> Break;
  std::vector<std::string> Expected;
};

const BrokenHeader BrokenHeaders[] = {
    {"MemberCountOver100",
     {},
     [](Bytes& f) { PutLe16(Header(f) + MemberCountField, 101); },
     {"header: MemberCount: 101 is over 100"}},
    {"MemberCountHuge",
     {},
     [](Bytes& f) { PutLe16(Header(f) + MemberCountField, 65535); },
     {"header: MemberCount: 65535 is over 100"}},
    {"LowerCaseName",
     {},
     [](Bytes& f) { Entry(f, 2)[EntryNameField + 1] = 'b'; },
     {"entry 2: Name: \"b\" has lower-case letters, so the launcher can never find it"}},
    {"LowerCaseExt",
     {},
     [](Bytes& f) { Entry(f, 3)[EntryExtField + 2] = 'x'; },
     {"entry 3: Ext: \"TxT\" has lower-case letters, so the launcher can never find it"}},
    {"DotInName",
     {},
     [](Bytes& f) { Entry(f, 2)[EntryNameField + 1] = '.'; },
     {"entry 2: Name, Ext: \"..COM\": extract refuses it: it holds \"..\"",
      "entry 2: Name: \".\" holds a dot, so the launcher can never find it"}},
    // A request "A.B.C" looks for the extension "B.C", so the launcher finds
    // it, but pack never writes such a name, and extract does not either.
    {"DotInExt",
     {},
     [](Bytes& f) { Entry(f, 3)[EntryExtField + 2] = '.'; },
     {"entry 3: Name, Ext: \"C.T.T\": extract refuses it: it does not fit 8.3, which pack never writes"}},
    {"EmptyStem",
     {},
     [](Bytes& f) { Entry(f, 3)[EntryNameField] = 0; },
     {"entry 3: Name, Ext: \".TXT\": extract refuses it: it has no name before the dot, which pack never "
      "writes"}},
    // The launcher never checks the Title; the header it reads is judged.
    {"TitleZeroed",
     {"--base", DefaultBaseText},
     [](Bytes& f) { Header(f)[TitleField] = 0; },
     {"header: Title: \"\" is not \"" +
      std::string(reinterpret_cast<const char*>(DataFileTitle.Chars), DataFileTitle.Length) + "\""}},
    {"NameLengthOverCapacity",
     {},
     [](Bytes& f) { Entry(f, 1)[EntryNameField] = 9; },
     {"entry 1: Name: length 9 is over 8"}},
    {"UnusedEntryNotEmpty",
     {},
     [](Bytes& f) {
       PutLe32(Entry(f, 4) + EntrySizeField, 5);
       Entry(f, 100)[EntryNameField] = 1;
       PutLe32(Entry(f, 100) + EntryOffsetField, 7);
     },
     {"entry 4: Size: unused entry is not empty", "entry 100: Name, Offset: unused entry is not empty"}},
    // Bytes after a string's length are never read, so they do not count.
    {"UnusedEntryWithBytesAfterLength", {}, [](Bytes& f) { Entry(f, 4)[EntryNameField + 3] = 'Q'; }, {}},
    {"NegativeOffset",
     {},
     [](Bytes& f) { PutLe32(Entry(f, 1) + EntryOffsetField, INT32_MIN); },
     {"entry 1: Offset: -2147483648 is negative; the launcher never asks for it"}},
    {"NegativeSize",
     {},
     [](Bytes& f) { PutLe32(Entry(f, 2) + EntrySizeField, -5); },
     {"entry 2: Size: -5 is negative; the launcher never asks for it"}},
    {"MemberPastTheEnd",
     {},
     [](Bytes& f) { PutLe32(Entry(f, 3) + EntrySizeField, 31); },
     {"entry 3: Offset, Size: member ends at 2618, past the end of the data file at 2617; the launcher "
      "never asks for it",
      "header: NextOffset: 2617 is not 2618, the end of the last member"}},
    {"MemberFarPastTheEnd",
     {},
     [](Bytes& f) { PutLe32(Entry(f, 3) + EntryOffsetField, INT32_MAX); },
     {"entry 3: Offset, Size: member ends at 2147483677, past the end of the data file at 2617; the "
      "launcher never asks for it",
      "header: NextOffset: 2617 is not 2147483677, the end of the last member"}},
    {"MembersOverlap",
     {},
     [](Bytes& f) { PutLe32(Entry(f, 2) + EntryOffsetField, 2536); },
     {"entry 2: Offset, Size: member overlaps entry 1"}},
    // An overlap is said by the later entry, naming the first earlier one
    // it overlaps and counting the rest; one that ended before a member
    // starts is not counted.
    {"MemberOverlapsTwoEarlier",
     {},
     [](Bytes& f) {
       PutLe32(Entry(f, 3) + EntryOffsetField, 2437);
       PutLe32(Entry(f, 3) + EntrySizeField, 180);
     },
     {"entry 3: Offset, Size: member overlaps entry 1 and 1 other"}},
    {"MemberOverlapsAnEarlierAndALater",
     {},
     [](Bytes& f) {
       PutLe32(Entry(f, 2) + EntryOffsetField, 2437);
       PutLe32(Entry(f, 2) + EntrySizeField, 180);
     },
     {"entry 2: Offset, Size: member overlaps entry 1", "entry 3: Offset, Size: member overlaps entry 2"}},
    // Members touching end to end, and empty members anywhere, do not overlap.
    {"EmptyMemberInsideAnother",
     {},
     [](Bytes& f) {
       PutLe32(Entry(f, 2) + EntryOffsetField, 2440);
       PutLe32(Entry(f, 2) + EntrySizeField, 0);
     },
     {}},
    {"NextOffsetWrong",
     {},
     [](Bytes& f) { PutLe32(Header(f) + NextOffsetField, 2437); },
     {"header: NextOffset: 2437 is not 2617, the end of the last member and of the data file"}},
    {"BytesAfterTheLastMember",
     {},
     [](Bytes& f) { f.insert(f.end(), 3, 0); },
     {"data file: 3 bytes after the last member (from position " + std::to_string(Base + 2617) +
      " to the end of the file), which the launcher never reads"}},
    {"HeaderCutShort",
     {},
     [](Bytes& f) { f.resize(Base + 1000); },
     {"header: cut short: the file ends 1000 bytes into the 2437-byte header"}},
    // A header that holds together in a file cut inside its members: one
    // fault, not one for each member and two for NextOffset.
    {"DataFileCutShort",
     {},
     [](Bytes& f) { f.resize(f.size() - 40); },
     {"data file: cut short: its members end at 2617 (NextOffset), but the file holds 2577 bytes of it; "
      "entries 2, 3 reach past the end"}},
    {"ReservedNotZero",
     {},
     [](Bytes& f) { PutLe32(Header(f) + ReservedField, 0x00010002); },
     {"header: Reserved: 0x00010002 is not zero"}},
    {"ReservedHighBit",
     {},
     [](Bytes& f) { Header(f)[ReservedField + 3] = 0x80; },
     {"header: Reserved: 0x80000000 is not zero"}},
};

void PrintTo(const BrokenHeader& c, std::ostream* out) { *out << c.Label; }

class CheckBrokenHeader : public testing::TestWithParam<BrokenHeader> {};

TEST_P(CheckBrokenHeader, PrintsEachViolationExactly) {
  const BrokenHeader& c = GetParam();
  TempDir dir;
  Bytes file = SoundFile();
  c.Break(file);
  std::string path = dir / "tolvreen.exe";
  WriteFile(path, file);
  // These fixtures are not shows: the members the launcher asks for are
  // judged by the table of member sets below.
  std::vector<std::string> args = {"check", "--partial"};
  args.insert(args.end(), c.Options.begin(), c.Options.end());
  args.push_back(path);
  RunResult run = RunTool(args);
  std::vector<std::string> lines = Lines(run.Out);
  ASSERT_FALSE(lines.empty());
  std::string verdict = lines.back();
  lines.pop_back();
  std::vector<std::string> expected;
  for (const std::string& line : c.Expected) expected.push_back(path + ": " + line);
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(run.Err, "");
  if (c.Expected.empty()) {
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(verdict, path + ": sound: 3 members, data file at base " + DefaultBaseText);
  } else {
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(verdict.rfind(path + ": not sound: " + std::to_string(c.Expected.size()) + " problem", 0), 0u)
        << verdict;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CheckBrokenHeader, testing::ValuesIn(BrokenHeaders),
                         [](const testing::TestParamInfo<BrokenHeader>& param) { return param.param.Label; });

// The members the launcher asks for: a show that lacks one is refused by
// pack (unless --partial) and reported by check, each naming what the
// launcher then does.
struct ShowSet {
  const char* Label;
  std::vector<std::string> LeftOut;                          // file names of the show left out
  std::vector<std::pair<std::string, std::string>> Missing;  // name, what the launcher then does
};

// What the launcher does without a program it starts: nothing runs, not a
// file of the user's either.
const char NeverStarted[] = "it is never started, nor a file of that name in the folder; ";
const char StopsAtRemoval[] =
    "the launcher stops with error 2 when it removes it after the programs ran, leaving files behind and a file "
    "of that name in the folder as it is";

const ShowSet ShowSets[] = {
    {"Complete", {}, {}},
    {"NoTextPas", {"TEXT.PAS"}, {{"TEXT.PAS", std::string("both modes ask for it; ") + StopsAtRemoval}}},
    {"NoReader",
     {"READER.EXE"},
     {{"READER.EXE", std::string("both modes ask for it; ") + NeverStarted + StopsAtRemoval}}},
    {"NoEight",
     {"EIGHT.EXE"},
     {{"EIGHT.EXE", std::string("the full show asks for it; ") + NeverStarted + StopsAtRemoval}}},
    // The pictures are never removed: only the programs that show them miss
    // them.
    {"NoPicture",
     {"CHICK.LBM"},
     {{"CHICK.LBM", "the full show asks for it; the programs that read it find no such file"}}},
    {"NoHelpers",
     {"CLEAR.COM", "AMB2.COM"},
     {{"CLEAR.COM", std::string("both modes ask for it; ") + StopsAtRemoval},
      {"AMB2.COM", std::string("both modes ask for it; ") + StopsAtRemoval}}},
};

void PrintTo(const ShowSet& c, std::ostream* out) { *out << c.Label; }

class ShowMembers : public testing::TestWithParam<ShowSet> {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir((Dir / "members").c_str(), 0755), 0);
    WriteFile(Dir / "image", Bytes(500, 'L'));
    uint8_t seed = 1;
    for (const std::string& name : ShowOrder) {
      bool leftOut = false;
      for (const std::string& out : GetParam().LeftOut) leftOut = leftOut || out == name;
      if (leftOut) continue;
      Files.push_back(Dir / "members" + "/" + name);
      WriteFile(Files.back(), Pattern(100 + seed, seed));
      seed++;
    }
  }
  RunResult Pack(const std::vector<std::string>& options) {
    std::vector<std::string> args = {"pack",   "-o",  Dir / "tolvreen.exe", "--launcher", Dir / "image",
                                     "--base", "4096"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), Files.begin(), Files.end());
    return RunTool(args);
  }
  TempDir Dir;
  std::vector<std::string> Files;
};

TEST_P(ShowMembers, PackRefusesAnIncompleteShowUnlessPartial) {
  const ShowSet& c = GetParam();
  RunResult run = Pack({});
  std::string expected;
  for (const auto& [name, what] : c.Missing)
    expected += "ferrolith: " + Dir / "tolvreen.exe" + ": missing " + name + ": " + what + "\n";
  if (c.Missing.empty()) {
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    return;
  }
  std::string count = std::to_string(c.Missing.size());
  expected += "ferrolith: " + Dir / "tolvreen.exe" + ": not written: " + count +
              (c.Missing.size() == 1 ? " member the launcher asks for is missing"
                                     : " members the launcher asks for are missing") +
              " (--partial packs the set anyway)\n";
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, expected);
  EXPECT_EQ(DirectoryNames(Dir.Path()), (std::vector<std::string>{"image", "members"}));

  // Packed anyway, each missing member is named with what the launcher
  // then does without it.
  RunResult partial = Pack({"--partial"});
  EXPECT_EQ(partial.Status, 0) << partial.Err;
  std::string notes;
  for (const auto& [name, what] : c.Missing)
    notes += "ferrolith: " + Dir / "tolvreen.exe" + ": note: missing " + name + ": " + what + "\n";
  EXPECT_EQ(partial.Err, notes);
  EXPECT_EQ(RunTool({"check", "--partial", Dir / "tolvreen.exe"}).Status, 0);
}

TEST_P(ShowMembers, CheckReportsWhatTheLauncherMisses) {
  const ShowSet& c = GetParam();
  ASSERT_EQ(Pack({"--partial"}).Status, 0);
  std::string path = Dir / "tolvreen.exe";
  RunResult run = RunTool({"check", path});
  std::string expected;
  for (const auto& [name, what] : c.Missing)
    expected += path + ": members: " + name + ": missing; " + what + "\n";
  size_t members = Files.size();
  if (c.Missing.empty()) {
    EXPECT_EQ(run.Status, 0);
    expected += path + ": sound: " + std::to_string(members) +
                " members, data file at base 4096, found by its title\n";
  } else {
    EXPECT_EQ(run.Status, 1);
    expected += path + ": not sound: " + std::to_string(c.Missing.size()) +
                (c.Missing.size() == 1 ? " problem" : " problems") +
                ", data file at base 4096, found by its title\n";
  }
  EXPECT_EQ(run.Out, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ShowMembers, testing::ValuesIn(ShowSets),
                         [](const testing::TestParamInfo<ShowSet>& param) { return param.param.Label; });

// A member the launcher asks for under a name it can never find (lower
// case) is missing to it, whatever the directory shows.
TEST(Check, AMemberInLowerCaseIsMissingToTheLauncher) {
  TempDir dir;
  // The show, with TEXT.PAS's name in lower case.
  std::vector<TestMember> members;
  size_t text = 0;
  for (const std::string& file : ShowOrder) {
    size_t dot = file.find('.');
    members.push_back({file.substr(0, dot), file.substr(dot + 1), Bytes(1)});
    if (file == "TEXT.PAS") {
      members.back().Name = "text";
      text = members.size();
    }
  }
  WriteFile(dir / "tolvreen.exe", BuildLauncherFile(Base, members));
  RunResult run = RunTool({"check", dir / "tolvreen.exe"});
  EXPECT_EQ(run.Status, 1);
  std::vector<std::string> lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 3u) << run.Out;
  EXPECT_EQ(lines[0],
            dir / "tolvreen.exe" + ": entry " + std::to_string(text) +
                ": Name: \"text\" has lower-case letters, so the launcher can never find it");
  EXPECT_EQ(lines[1],
            dir / "tolvreen.exe" + ": members: TEXT.PAS: missing; both modes ask for it; " + StopsAtRemoval);
}

// The DOS show's tests exist only in a build that makes it; a build without
// the DOS launcher says so in its tests' left-out list.
#ifdef DOS_SHOW_BUILT
// A carried launcher image holds its base; a data file elsewhere behind it
// is never read, however sound it is.
TEST(Check, ADosImageWithItsDataFileAtAnotherBase) {
  TempDir dir;
  Bytes show = ReadFile(DOS_SHOW_FILE);
  // The DOS show moved from its base to the portable one: the image, more padding, the
  // same data file.
  Bytes moved(show.begin(), show.begin() + DefaultDataFileBase);
  moved.resize(PortableDataFileBase, 0);
  moved.insert(moved.end(), show.begin() + DefaultDataFileBase, show.end());
  WriteFile(dir / "tolvreen.exe", moved);
  RunResult run = RunTool({"check", "--partial", dir / "tolvreen.exe"});
  EXPECT_EQ(run.Status, 1);
  // The header the launcher reads is the padding at its base.
  const std::string title(reinterpret_cast<const char*>(DataFileTitle.Chars), DataFileTitle.Length);
  EXPECT_EQ(run.Out,
            dir / "tolvreen.exe" + ": header: Title: \"\" is not \"" + title +
                "\"; a data file title stands at base " + PortableBaseText + "\n" + dir / "tolvreen.exe" +
                ": header: NextOffset: 0 is not 2437, the end of the header (there are no members)\n" +
                dir / "tolvreen.exe" +
                ": data file: " + std::to_string(moved.size() - DefaultDataFileBase - HeaderSize) +
                " bytes after the last member (from position " +
                std::to_string(DefaultDataFileBase + HeaderSize) +
                " to the end of the file), which the launcher never reads; they hold another data file's "
                "header at base " +
                PortableBaseText + "\n" + dir / "tolvreen.exe" + ": not sound: 3 problems, data file at base " +
                DefaultBaseText + ", dos launcher\n");

  // pack makes no such file, from the carried image nor from its file.
  WriteFile(dir / "A.TXT", TextBytes("a"));
  const std::vector<std::string> images[] = {{"--target", "dos"}, {"--launcher", DOS_IMAGE_FILE}};
  for (const std::vector<std::string>& image : images) {
    std::vector<std::string> args = {"pack",           "-o",        dir / "again.exe", "--base",
                                     PortableBaseText, "--partial", dir / "A.TXT"};
    args.insert(args.begin() + 1, image.begin(), image.end());
    RunResult pack = RunTool(args);
    EXPECT_EQ(pack.Status, 1) << image[0];
    EXPECT_EQ(pack.Err, "ferrolith: " + dir / "again.exe" + ": the dos launcher reads its data file at " +
                            DefaultBaseText + ", so a data file at " + PortableBaseText +
                            " is never found\n");
  }
  EXPECT_EQ(DirectoryNames(dir.Path()), (std::vector<std::string>{"A.TXT", "tolvreen.exe"}));
}
#endif

TEST(Check, FileWithoutADataFileIsNotSound) {
  TempDir dir;
  Bytes file = SoundFile();
  Header(file)[TitleField + 1] ^= 1;
  WriteFile(dir / "tolvreen.exe", file);
  RunResult run = RunTool({"check", dir / "tolvreen.exe"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "ferrolith: " + (dir / "tolvreen.exe") + ": not a launcher file (no data file found)\n");
}

TEST(Check, FindsADataFileAtAnotherBaseByItsTitle) {
  TempDir dir;
  WriteFile(dir / "tolvreen.exe", BuildLauncherFile(PortableDataFileBase, {{"A", "EXE", Bytes(10, 'a')}}));
  RunResult run = RunTool({"check", "--partial", dir / "tolvreen.exe"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, dir / "tolvreen.exe" + ": sound: 1 member, data file at base " + PortableBaseText +
                         ", found by its title\n");
}

// Of an image the tool does not know it cannot tell which of two data files
// its launcher reads (an unstripped image may carry the title text, a
// tampered file a second data file, a zeroed Title hides the header the
// launcher reads at a base the build knows): it names both and chooses
// neither, and --base settles it.
struct Ambiguity {
  const char* Label;
  std::function<Bytes()> Make;
  std::string Says;  // after "ambiguous: "
  int GivenStatus;   // of check --base at the portable base
};

Bytes TwoTitles() {
  Bytes file = BuildLauncherFile(PortableDataFileBase, {{"A", "EXE", Bytes(10, 'a')}});
  file[1000 + TitleField] = DataFileTitle.Length;
  std::copy(DataFileTitle.Chars, DataFileTitle.Chars + DataFileTitle.Length, file.begin() + 1000 + TitleField + 1);
  return file;
}

// The header at the portable base with its Title's length zeroed, and the
// data file of another file appended.
Bytes ZeroedTitleAndADecoy() {
  Bytes file = BuildLauncherFile(PortableDataFileBase, {MemberOfFile("TEXT.PAS", Bytes(10, 'a'))});
  file[PortableDataFileBase + TitleField] = 0;
  Bytes decoy = BuildLauncherFile(PortableDataFileBase, {MemberOfFile("TEXT.PAS", Bytes(10, 'd'))});
  file.insert(file.end(), decoy.begin() + PortableDataFileBase, decoy.end());
  return file;
}

const Ambiguity Ambiguities[] = {
    {"TwoTitles", TwoTitles,
     "data file titles at bases 1000 and " + PortableBaseText + "; give --base N, the base its launcher was built with", 0},
    {"AZeroedTitleAndADecoy", ZeroedTitleAndADecoy,
     "a data file title at base " + std::to_string(PortableDataFileBase + HeaderSize + 10) +
         ", and a header without it that names members the launcher asks for at base " + PortableBaseText +
         "; give --base N, the base its launcher was built with",
     1},
};

class CheckAmbiguous : public testing::TestWithParam<Ambiguity> {};

TEST_P(CheckAmbiguous, BehindAnUnknownImageNamesBothAndChoosesNeither) {
  TempDir dir;
  WriteFile(dir / "tolvreen.exe", GetParam().Make());
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"check", dir / "tolvreen.exe"}, {"list", dir / "tolvreen.exe"}, {"extract", dir / "tolvreen.exe", "-C", dir / "out"}}) {
    RunResult run = RunTool(args);
    EXPECT_EQ(run.Status, 1) << args[0];
    EXPECT_EQ(run.Out, "") << args[0];
    EXPECT_EQ(run.Err, "ferrolith: " + dir / "tolvreen.exe" + ": ambiguous: " + GetParam().Says + "\n") << args[0];
  }
  EXPECT_EQ(DirectoryNames(dir.Path()), std::vector<std::string>{"tolvreen.exe"});
  RunResult given = RunTool({"check", "--partial", "--base", PortableBaseText, dir / "tolvreen.exe"});
  EXPECT_EQ(given.Status, GetParam().GivenStatus) << given.Out;
  EXPECT_EQ(given.Out.rfind(dir / "tolvreen.exe" + ": ", 0), 0u) << given.Out;
  EXPECT_NE(given.Out.find(", data file at base " + PortableBaseText + "\n"), std::string::npos) << given.Out;
}

INSTANTIATE_TEST_SUITE_P(Table, CheckAmbiguous, testing::ValuesIn(Ambiguities),
                         [](const testing::TestParamInfo<Ambiguity>& param) { return param.param.Label; });

// --base is where the data file is read; a Title elsewhere is pointed at.
TEST(Check, TheHeaderAtTheBaseGivenIsJudgedWhateverItHolds) {
  TempDir dir;
  WriteFile(dir / "tolvreen.exe", BuildLauncherFile(PortableDataFileBase, {{"A", "EXE", Bytes(10, 'a')}}));
  RunResult run = RunTool({"check", "--partial", "--base", "4096", dir / "tolvreen.exe"});
  EXPECT_EQ(run.Status, 1);
  std::vector<std::string> lines = Lines(run.Out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind(dir / "tolvreen.exe" + ": header: Title: \"", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("; a data file title stands at base " + PortableBaseText), std::string::npos)
      << lines[0];
}

TEST(Check, TheShowsPosixLauncherFileIsSound) {
  RunResult run = RunTool({"check", SHOW_FILE});
  EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
  EXPECT_EQ(run.Out.rfind(std::string(SHOW_FILE) + ": sound: 11 members, data file at base ", 0), 0u)
      << run.Out;
}

#ifdef DOS_SHOW_BUILT
TEST(Check, TheShowsDosLauncherFileIsSound) {
  RunResult run = RunTool({"check", DOS_SHOW_FILE});
  EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
  EXPECT_EQ(run.Out, std::string(DOS_SHOW_FILE) + ": sound: 11 members, data file at base " +
                         DefaultBaseText + ", dos launcher\n");
}
#endif

}  // namespace
