// A maker's mistakes with pack, one row each: what the maker does, the
// status and the lines pack must answer with. And what the tool says of a
// tampered file set against what the real launcher does with it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "memberstore/datafile.h"
#include "memberstore/imagemark.h"
#include "tests/support/show.h"
#include "tests/tool/support.h"

namespace {

// The show's members, copied into `folder`.
void CopyShowMembers(const std::string& folder) {
  mkdir(folder.c_str(), 0755);
  for (const std::string& name : ShowOrder) {
    WriteFile(folder + "/" + name, ReadFile(std::string(SHOW_MEMBERS_DIR) + "/" + name), 0755);
  }
}

// The arguments that stand for the members: every file in the members
// folder, as a shell's * gives them.
const char AllMembers[] = "*";

struct Mistake {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits and
  // underscores, as GoogleTest requires.
  const char* Label;
  // May be null when the maker does nothing unusual. It runs once the members are copied and
  // DIR/out exists, so a row can write into either.
  std::function<void(const std::string& dir)> Make;  // the maker's doing, in DIR
  // Paths are relative to the members folder, hence the ../out in most rows.
  std::vector<std::string> Args;                     // after "pack", run in DIR/members
  int Status;
  // Standard error, line by line; each line starts with the text given.
  std::vector<std::string> Err;
  // Set beside -q in Args. The test does not look for the option itself; this tells it to expect
  // no line on standard output.
  bool Quiet = false;
};

const char Refused[] = "ferrolith: ../out/tolvreen.exe: not written: ";

const char Harm[] =
    "the show would replace or delete files in its folder; pack into a folder of its own (--force writes it "
    "anyway)";

std::vector<std::string> ReplacedInMembers() {
  std::vector<std::string> lines;
  std::vector<std::string> names = ShowOrder;
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    bool picture = name == "CHICK.LBM" || name == "L3.LBM";
    lines.push_back("ferrolith: " + name + ": the show, run there, would replace it" +
                    (picture ? "" : " and then delete it"));
  }
  lines.push_back(std::string("ferrolith: tolvreen.exe: not written: ") + Harm);
  return lines;
}

// The mode makes the file executable, like the copied members, since several rows put it in place
// of a program.
void Put(const std::string& path, const std::string& bytes) { WriteFile(path, TextBytes(bytes), 0755); }

// The first bytes of a PE program for x86-64.
std::string PeProgram() {
  std::string bytes(0x100, '\0');
  bytes[0] = 'M', bytes[1] = 'Z', bytes[0x3c] = static_cast<char>(0x80);
  bytes.replace(0x80, 4, std::string("PE\0\0", 4));
  bytes[0x84] = static_cast<char>(0x64), bytes[0x85] = static_cast<char>(0x86);
  // Characteristics: an executable image.
  bytes[0x96] = 0x22;
  return bytes;
}

// The first bytes of the show's EIGHT.EXE as an ELF file of `type` without
// program headers: 1 a relocatable object, 3 a shared library.
std::string ElfOfType(const std::string& dir, uint8_t type) {
  Bytes program = ReadFile(dir + "/members/EIGHT.EXE");
  std::string bytes(program.begin(), program.begin() + 64);
  bytes[16] = static_cast<char>(type), bytes[17] = 0;
  bytes[56] = bytes[57] = 0;
  return bytes;
}

const Mistake Mistakes[] = {
    {"PacksIntoTheMembersFolder", nullptr, {"-o", "tolvreen.exe", AllMembers}, 1, ReplacedInMembers()},
    {"OutputBesideAFileTheShowRemoves",
     [](const std::string& dir) { Put(dir + "/out/TEXT.PAS", "my note"); },
     {"-o", "../out/tolvreen.exe", AllMembers},
     1,
     {"ferrolith: ../out/TEXT.PAS: the show, run there, would replace it and then delete it",
      Refused + std::string(Harm)}},
    {"OutputBesideAPicture",
     [](const std::string& dir) { Put(dir + "/out/CHICK.LBM", "my picture"); },
     {"-o", "../out/tolvreen.exe", AllMembers},
     1,
     {"ferrolith: ../out/CHICK.LBM: the show, run there, would replace it", Refused + std::string(Harm)}},
    {"OutputNamedOtherwise",
     nullptr,
     {"-o", "../out/issue1.exe", AllMembers},
     1,
     {"ferrolith: ../out/issue1.exe: the launcher opens itself only as tolvreen.exe (in any case), "
      "so as issue1.exe it stops with Runtime error 002 (--force writes it anyway)"}},
    {"OutputNamedAsACom",
     nullptr,
     {"-o", "../out/TOLVREEN.COM", AllMembers},
     1,
     {"ferrolith: ../out/TOLVREEN.COM: the launcher opens itself only as tolvreen.exe"}},
    {"OutputInUpperCase", nullptr, {"-o", "../out/TOLVREEN.EXE", AllMembers}, 0, {}},
    {"OutputInMixedCase", nullptr, {"-o", "../out/Tolvreen.exe", AllMembers}, 0, {}},
    {"OutputNamedOtherwiseForced", nullptr, {"--force", "-o", "../out/issue1.exe", AllMembers}, 0, {}},
    {"DosProgramBehindThePosixLauncher",
     [](const std::string& dir) { Put(dir + "/members/EIGHT.EXE", "MZ" + std::string(200, '\0')); },
     {"-o", "../out/tolvreen.exe", AllMembers},
     1,
     {"ferrolith: EIGHT.EXE: is a DOS program (MZ executable), which the posix launcher cannot start; it "
      "starts an ELF program for ",
      Refused + std::string("1 program it starts is not for the posix launcher (--force writes it anyway)")}},
    {"WindowsProgramBehindThePosixLauncher",
     [](const std::string& dir) { Put(dir + "/members/82.EXE", PeProgram()); },
     {"-o", "../out/tolvreen.exe", AllMembers},
     1,
     {"ferrolith: 82.EXE: is a Windows program (PE) for x86-64, which the posix launcher cannot start",
      Refused}},
    {"TextForAProgram",
     [](const std::string& dir) { Put(dir + "/members/READER.EXE", "echo hello\n"); },
     {"-o", "../out/tolvreen.exe", AllMembers},
     1,
     {"ferrolith: READER.EXE: is neither an ELF, PE or MZ program nor a #! script, which the posix launcher "
      "cannot start",
      Refused}},
    {"ScriptForAProgram",
     [](const std::string& dir) { Put(dir + "/members/EIGHT.EXE", "#!/bin/sh\necho eight\n"); },
     {"-o", "../out/tolvreen.exe", AllMembers},
     0,
     {}},
    {"ProgramsForAnotherSystemForced",
     [](const std::string& dir) { Put(dir + "/members/EIGHT.EXE", "MZ" + std::string(200, '\0')); },
     {"--force", "-o", "../out/tolvreen.exe", AllMembers},
     0,
     {}},
    {"NoMember",
     nullptr,
     {"-o", "../out/tolvreen.exe"},
     2,
     {"ferrolith: pack needs at least one member FILE (see 'ferrolith pack --help')"}},
    {"MisspelledMember",
     [](const std::string& dir) {
       rename((dir + "/members/NORMAL.COM").c_str(), (dir + "/members/NORMLA.COM").c_str());
     },
     {"-o", "../out/tolvreen.exe", AllMembers},
     1,
     {"ferrolith: NORMLA.COM: the launcher never asks for it; NORMAL.COM is missing",
      "ferrolith: ../out/tolvreen.exe: missing NORMAL.COM: both modes ask for it",
      Refused + std::string("1 member the launcher asks for is missing (--partial packs the set anyway)")}},
    // As far off as a slip may be: three edits in a name of seven.
    {"MisspelledMemberAtTheEdge",
     [](const std::string& dir) { rename((dir + "/members/82.EXE").c_str(), (dir + "/members/ABC.EXE").c_str()); },
     {"-o", "../out/tolvreen.exe", AllMembers},
     1,
     {"ferrolith: ABC.EXE: the launcher never asks for it; 82.EXE is missing",
      "ferrolith: ../out/tolvreen.exe: missing 82.EXE: the full show asks for it",
      Refused + std::string("1 member the launcher asks for is missing (--partial packs the set anyway)")}},
    {"ExtraMember",
     [](const std::string& dir) { Put(dir + "/members/EXTRA.TXT", "more"); },
     {"-o", "../out/tolvreen.exe", AllMembers},
     0,
     {"ferrolith: EXTRA.TXT: the launcher never asks for it"}},
    {"ExtraMemberQuietly",
     [](const std::string& dir) { Put(dir + "/members/EXTRA.TXT", "more"); },
     {"-q", "-o", "../out/tolvreen.exe", AllMembers},
     0,
     {},
     true},
    {"MemberInOtherCaseBesideTheOutput",
     [](const std::string& dir) {
       rename((dir + "/members/TEXT.PAS").c_str(), (dir + "/out/text.pas").c_str());
     },
     {"-o", "../out/tolvreen.exe", AllMembers, "../out/text.pas"},
     1,
     {"ferrolith: ../out/text.pas: a member being packed, in the folder the show writes its members into",
      Refused + std::string(Harm)}},
    {"RelocatableObjectForAProgram",
     [](const std::string& dir) { Put(dir + "/members/EIGHT.EXE", ElfOfType(dir, 1)); },
     {"-o", "../out/tolvreen.exe", AllMembers},
     1,
     {"ferrolith: EIGHT.EXE: is an ELF relocatable object for ", Refused}},
    {"SharedLibraryForAProgram",
     [](const std::string& dir) { Put(dir + "/members/READER.EXE", ElfOfType(dir, 3)); },
     {"-o", "../out/tolvreen.exe", AllMembers},
     1,
     {"ferrolith: READER.EXE: is an ELF shared library for ", Refused}},
    {"OutputBesideItsNameInOtherCase",
     [](const std::string& dir) { Put(dir + "/out/tolvreen.exe", "an older show"); },
     {"-o", "../out/TOLVREEN.EXE", AllMembers},
     1,
     {"ferrolith: ../out/TOLVREEN.EXE: not written: its folder holds ../out/tolvreen.exe, another file of the "
      "launcher's name in other case, which the launcher started as TOLVREEN.EXE may open instead (the POSIX "
      "launcher opens tolvreen.exe when it is there) (--force writes it anyway)"}},
    {"OutputBesideItsNameInUpperCase",
     [](const std::string& dir) { Put(dir + "/out/TOLVREEN.EXE", "an older show"); },
     {"-o", "../out/tolvreen.exe", AllMembers},
     1,
     {"ferrolith: ../out/tolvreen.exe: not written: its folder holds ../out/TOLVREEN.EXE, another file"}},
    {"OutputBesideItsNameInOtherCaseForced",
     [](const std::string& dir) { Put(dir + "/out/tolvreen.exe", "an older show"); },
     {"--force", "-o", "../out/TOLVREEN.EXE", AllMembers},
     0,
     {}},
    // The launcher in front reads only its own data file.
    {"LauncherIsALauncherFile",
     [](const std::string& dir) { WriteFile(dir + "/packed.exe", ReadFile(SHOW_FILE), 0755); },
     {"--launcher", "../packed.exe", "--base", "4000000", "-o", "../out/tolvreen.exe", AllMembers},
     1,
     {"ferrolith: ../packed.exe: is a launcher file, not a launcher image alone (a data file title stands at "
      "base "}},
    // A second pack names its previous output among the members.
    {"OutputAmongTheMembers",
     [](const std::string& dir) { Put(dir + "/out/tolvreen.exe", "an older show"); },
     {"-o", "../out/tolvreen.exe", AllMembers, "../out/tolvreen.exe"},
     0,
     {"ferrolith: ../out/tolvreen.exe: left out: it is the output"}},
};

// GoogleTest finds this by argument lookup and shows the label; without it a failing row would be
// printed as raw bytes.
void PrintTo(const Mistake& c, std::ostream* out) { *out << c.Label; }

class PackMistake : public testing::TestWithParam<Mistake> {};

// Sets up the folders, lets the row make its mistake, runs pack in DIR/members and compares
// status, messages and what lies in DIR/out.
TEST_P(PackMistake, IsAnsweredAsTheTableSays) {
  const Mistake& c = GetParam();
  TempDir dir;
  CopyShowMembers(dir / "members");
  ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
  if (c.Make) c.Make(dir.Path());
  // Listed after Make, so files the maker put beside the output belong to what must remain.
  std::vector<std::string> before = DirectoryNames(dir / "out");
  std::vector<std::string> argv = {FERROLITH_PATH, "pack"};
  std::string output;
  for (size_t i = 0; i < c.Args.size(); i++) {
    if (c.Args[i] == AllMembers) {
      // Expanded only now, so a file that Make added, renamed or moved is passed on as a shell
      // would pass it.
      for (const std::string& name : DirectoryNames(dir / "members")) argv.push_back(name);
    } else {
      argv.push_back(c.Args[i]);
    }
    // The argument after -o is the output; it is needed for the path and for the line pack prints.
    if (i > 0 && (c.Args[i - 1] == "-o")) output = c.Args[i];
  }
  RunResult run = RunProgram(dir / "members", argv, {.NoInput = true, .CaptureErrors = true});
  EXPECT_EQ(run.Status, c.Status) << run.Err;
  std::vector<std::string> lines = Lines(run.Err);
  // ASSERT, because the loop below indexes both lists by the same number.
  ASSERT_EQ(lines.size(), c.Err.size()) << run.Err;
  // With a start of 0, rfind can match only at the beginning, so this tests for a prefix.
  for (size_t i = 0; i < lines.size(); i++) EXPECT_EQ(lines[i].rfind(c.Err[i], 0), 0u) << lines[i];
  // The output is relative to the members folder, so this may read
  // DIR/members/../out/tolvreen.exe, which stat resolves.
  std::string written = dir / ("members/" + output);
  struct stat status;
  if (c.Status == 0) {
    // Must succeed before the checks below, which take the file's size from `status`.
    ASSERT_EQ(stat(written.c_str(), &status), 0);
    // One line that names what was written; -q leaves it out.
    std::string line = output + ": posix launcher, data file at base ";
    if (c.Quiet) {
      EXPECT_EQ(run.Out, "");
    } else {
      EXPECT_EQ(run.Out.rfind(line, 0), 0u) << run.Out;
      EXPECT_NE(run.Out.find(" bytes\n"), std::string::npos) << run.Out;
      // The size pack reports must be that of the file on disk.
      EXPECT_NE(run.Out.find(", " + std::to_string(status.st_size) + " bytes\n"), std::string::npos) << run.Out;
    }
  } else {
    // Nothing is written, and nothing there is touched.
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(DirectoryNames(dir / "out"), before);
    // The list above covers DIR/out only. This is for the row that writes into the members folder,
    // where no file may have appeared.
    if (output == "tolvreen.exe") EXPECT_NE(stat(written.c_str(), &status), 0);
  }
}

// The labels serve as names, so one row can be run alone through a test filter.
INSTANTIATE_TEST_SUITE_P(Table, PackMistake, testing::ValuesIn(Mistakes),
                         [](const testing::TestParamInfo<Mistake>& param) { return param.param.Label; });

// The POSIX programs behind the DOS or the Windows launcher, where the
// build carries them: each started program is named with what it is.
TEST(PackMistakeOtherTargets, PosixProgramsBehindAnotherLauncher) {
  const std::string carried = TARGET_NAMES;
  const std::pair<std::string, std::string> targets[] = {
      {"dos", "a DOS program (an MZ executable or a raw .COM image)"},
      {"windows", "a Windows program (PE) for x86-64"}};
  for (const auto& [target, starts] : targets) {
    if (carried.find(target) == std::string::npos) continue;
    TempDir dir;
    CopyShowMembers(dir / "members");
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
    std::vector<std::string> argv = {FERROLITH_PATH, "pack", "--target", target, "-o", "../out/tolvreen.exe"};
    for (const std::string& name : ShowOrder) argv.push_back(name);
    RunResult run = RunProgram(dir / "members", argv, {.NoInput = true, .CaptureErrors = true});
    EXPECT_EQ(run.Status, 1) << target;
    std::vector<std::string> lines = Lines(run.Err);
    ASSERT_EQ(lines.size(), 5u) << run.Err;
    const char* const programs[] = {"READER.EXE", "EIGHT.EXE", "82.EXE"};
    for (size_t i = 0; i < 3; i++) {
      EXPECT_EQ(lines[i].rfind(std::string("ferrolith: ") + programs[i] + ": is an ELF program for ", 0), 0u)
          << lines[i];
      EXPECT_NE(lines[i].find(", which the " + target + " launcher cannot start; it starts " + starts),
                std::string::npos)
          << lines[i];
    }
    // Where the target's own programs come from.
    EXPECT_EQ(lines[3], "ferrolith: the " + target + " programs: leave these out, and pack takes the carried ones; or put "
                        "your own for " + target + " in " + target + "/ (ferrolith pack --target " + target +
                        " DIR packs a folder's files and those of DIR/" + target + "/)");
    EXPECT_EQ(lines[4], Refused + std::string("3 programs it starts are not for the ") + target +
                            " launcher (--force writes it anyway)");
    EXPECT_EQ(DirectoryNames(dir / "out"), std::vector<std::string>{});
  }
}

#ifdef WINDOWS_SHOW_MEMBERS_DIR
// Behind the Windows launcher only a Windows program for its machine is
// started: a DLL of that machine is no program.
TEST(PackMistakeOtherTargets, ADllIsNoProgramOfTheWindowsLauncher) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
  std::vector<std::string> argv = {FERROLITH_PATH, "pack", "--target", "windows", "-o", "../out/tolvreen.exe"};
  // Its programs are its own; the other members are every target's.
  CopyShowMembers(dir / "members");
  for (const std::string& name : DirectoryNames(WINDOWS_SHOW_MEMBERS_DIR))
    WriteFile(dir / ("members/" + name), ReadFile(std::string(WINDOWS_SHOW_MEMBERS_DIR) + "/" + name), 0755);
  for (const std::string& name : ShowOrder) argv.push_back(name);
  std::string dll = PeProgram();
  dll[0x97] = 0x20;  // IMAGE_FILE_DLL
  Put(dir / "members/82.EXE", dll);
  RunResult run = RunProgram(dir / "members", argv, {.NoInput = true, .CaptureErrors = true});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err,
            "ferrolith: 82.EXE: is a Windows DLL (PE) for x86-64, which the windows launcher cannot start; it starts "
            "a Windows program (PE) for x86-64\n" +
                std::string(Refused) +
                "1 program it starts is not for the windows launcher (--force writes it anyway)\n");
  EXPECT_EQ(DirectoryNames(dir / "out"), std::vector<std::string>{});
}
#endif

// A file whose name differs from a member's only in case is the show's
// only where names ignore case: on DOS and Windows, not behind the POSIX
// launcher, which leaves it as it is.
TEST(PackMistakeOtherTargets, AFileInOtherCaseIsTheShowsWhereNamesIgnoreCase) {
  const std::string carried = TARGET_NAMES;
  for (const char* target : {"posix", "dos", "windows"}) {
    if (carried.find(target) == std::string::npos) continue;
    SCOPED_TRACE(target);
    TempDir dir;
    CopyShowMembers(dir / "members");
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
    Put(dir / "out/text.pas", "my note");
    std::vector<std::string> argv = {FERROLITH_PATH, "pack", "-q", "--target", target, "-o", "../out/tolvreen.exe"};
    for (const std::string& name : ShowOrder) argv.push_back(name);
    RunResult run = RunProgram(dir / "members", argv, {.NoInput = true, .CaptureErrors = true});
    if (std::string(target) != "posix") {
      EXPECT_EQ(run.Status, 1);
      EXPECT_EQ(Lines(run.Err).at(0),
                "ferrolith: ../out/text.pas: the show, run there, would replace it and then delete it");
      continue;
    }
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    run = RunProgram(dir / "out", {"./tolvreen.exe"}, {.NoInput = true});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(ReadFile(dir / "out/text.pas"), TextBytes("my note"));
  }
}

// The base of a launcher file, as check says it ("... data file at base N").
int64_t BaseOf(const std::string& file) {
  // The status is not looked at, as only the base is wanted from the output.
  RunResult check = RunTool({"check", "--partial", file});
  size_t at = check.Out.find("data file at base ");
  EXPECT_NE(at, std::string::npos) << check.Out;
  // 18 is the length of the text searched for; stoll then reads digits up to the first other
  // character.
  return std::stoll(check.Out.substr(at + 18));
}

// Packs the show's members from DIR/`members` into DIR/`folder`/tolvreen.exe.
std::string PackShow(const TempDir& dir, const std::string& members, const std::string& folder,
                     const std::vector<std::string>& options = {}) {
  mkdir((dir / folder).c_str(), 0755);
  // Pack runs inside the members folder, so the output is reached through "..".
  std::vector<std::string> argv = {FERROLITH_PATH, "pack", "-q", "-o", "../" + folder + "/tolvreen.exe"};
  argv.insert(argv.end(), options.begin(), options.end());
  for (const std::string& name : DirectoryNames(dir / members)) argv.push_back(name);
  RunResult run = RunProgram(dir / members, argv, {.NoInput = true, .CaptureErrors = true});
  // EXPECT and not ASSERT, which cannot be used in a function that returns a value. The path is
  // returned in either case.
  EXPECT_EQ(run.Status, 0) << run.Err;
  return dir / (folder + "/tolvreen.exe");
}

// The POSIX image's file (the lean one, or the portable one in a build
// without it) with the data file of another pack appended, its own Title
// kept or its length zeroed: the tool reads the header the launcher reads,
// says what is wrong with the file, and extracts what the launcher writes.
TEST(ToolAndLauncher, AnAppendedDecoyWithTheTitleKeptOrZeroed) {
  for (bool zeroed : {false, true}) {
    SCOPED_TRACE(zeroed ? "Title zeroed" : "Title kept");
    TempDir dir;
    CopyShowMembers(dir / "members");
    CopyShowMembers(dir / "decoy");
    // The decoy carries another opening picture.
    WriteFile(dir / "decoy/CHICK.LBM", ReadFile(dir / "members/L3.LBM"));
    std::string file = PackShow(dir, "members", "show");
    std::string decoy = PackShow(dir, "decoy", "other");
    // Taken from the first file but used for both, since both are packed with the same launcher
    // image and differ only behind it.
    int64_t base = BaseOf(file);
    Bytes bytes = ReadFile(file);
    Bytes other = ReadFile(decoy);
    // The size before anything is appended, and so the place where the decoy's header comes to
    // stand.
    int64_t decoyBase = static_cast<int64_t>(bytes.size());
    // Only the decoy's data file is appended, from its header on, without its launcher.
    bytes.insert(bytes.end(), other.begin() + base, other.end());
    // The byte at TitleField is the title's length, so with 0 there the title reads as empty
    // though its letters remain.
    if (zeroed) bytes[static_cast<size_t>(base) + TitleField] = 0;
    WriteFile(file, bytes, 0755);

    RunResult check = RunTool({"check", file});
    EXPECT_EQ(check.Status, 1);
    // Equality with `zeroed` checks both rounds at once: the complaint must appear with the
    // damaged title and must be absent with the sound one.
    EXPECT_EQ(check.Out.find(file + ": header: Title: \"\" is not \"") != std::string::npos, zeroed) << check.Out;
    // Expected in both rounds. The line break after the number keeps a longer number from
    // matching.
    EXPECT_NE(check.Out.find("which the launcher never reads; they hold another data file's header at base " +
                             std::to_string(decoyBase) + "\n"),
              std::string::npos)
        << check.Out;
    // The appended bytes are one problem and the zeroed title the second. The base reported is
    // still the first header's, even when the decoy has the only intact title.
    EXPECT_NE(check.Out.find(std::string(": not sound: ") + (zeroed ? "2 problems" : "1 problem") +
                             ", data file at base " + std::to_string(base)),
              std::string::npos)
        << check.Out;
    RunResult list = RunTool({"list", "--sha256", file});
    EXPECT_NE(list.Out.find("data file at base " + std::to_string(base) + ": "), std::string::npos) << list.Out;
    // Extraction succeeds although check calls the file unsound, and -C names a folder that the
    // test has not made.
    RunResult extract = RunTool({"extract", "-q", file, "-C", dir / "got"});
    EXPECT_EQ(extract.Status, 0) << extract.Err;
    EXPECT_EQ(ReadFile(dir / "got/CHICK.LBM"), ReadFile(dir / "members/CHICK.LBM"));

    // The launcher runs the members of the header at its base: the pictures
    // it leaves are those extract wrote.
    RunResult run = RunProgram(dir / "show", {"./tolvreen.exe"}, {.NoInput = true});
    EXPECT_EQ(run.Status, 0) << run.Out;
    // The show has removed its programs and texts again; its pictures and the launcher remain.
    EXPECT_EQ(DirectoryNames(dir / "show"), (std::vector<std::string>{"CHICK.LBM", "L3.LBM", "tolvreen.exe"}));
    EXPECT_EQ(ReadFile(dir / "show/CHICK.LBM"), ReadFile(dir / "got/CHICK.LBM"));
  }
}

// check --explain says the launcher stops at once under a name it does not
// open itself as, exactly where the real launcher started under that name
// stops with error 2.
TEST(ToolAndLauncher, ExplainTellsUnderWhichNamesTheLauncherStarts) {
  TempDir dir;
  CopyShowMembers(dir / "members");
  std::string show = PackShow(dir, "members", "show");
  for (const char* name : {"tolvreen.exe", "TOLVREEN.EXE", "Tolvreen.exe", "issue1.exe", "tolvreen.com"}) {
    SCOPED_TRACE(name);
    TempDir folder;
    WriteFile(folder / name, ReadFile(show), 0755);
    RunResult explained = RunTool({"check", "--explain", folder / name});
    bool saysStops = explained.Out.find("\nstarted as " + std::string(name) +
                                        " the launcher stops at once with Runtime error 002") != std::string::npos;
    RunResult run = RunProgram(folder.Path(), {std::string("./") + name}, {.NoInput = true});
    EXPECT_EQ(run.Status, saysStops ? 2 : 0) << explained.Out;
    // One verdict: a file the launcher does not open as it is named is not
    // sound, and the explanation never ends as if it ran.
    EXPECT_EQ(explained.Status, saysStops ? 1 : 0) << explained.Out;
    std::vector<std::string> lines = Lines(explained.Out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), saysStops ? "as it stands the launcher does not run this file; as tolvreen.exe alone in "
                                        "its folder it runs this file to its end in both modes"
                                      : "the launcher runs this file to its end in both modes");
  }
}

// The names listed after "; " and before " stay behind" (or " stays
// behind") in `line`.
std::vector<std::string> StayingNames(const std::string& line) {
  size_t from = line.rfind("; ") + 2, to = line.find(" stay", from);
  return ListedNames(line.substr(from, to - from));
}

// check --explain says what the real launcher then does: a sound show to
// its end, one without TEXT.PAS up to its stop, with the files it leaves.
TEST(ToolAndLauncher, ExplainTellsWhatTheLauncherDoes) {
  TempDir dir;
  CopyShowMembers(dir / "members");
  std::string sound = PackShow(dir, "members", "sound");
  RunResult explained = RunTool({"check", "--explain", sound});
  EXPECT_EQ(explained.Status, 0) << explained.Out;
  std::vector<std::string> lines = Lines(explained.Out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "the launcher runs this file to its end in both modes");
  EXPECT_NE(explained.Out.find("\n  starts EIGHT.EXE\n  starts READER.EXE\n  starts 82.EXE\n"), std::string::npos)
      << explained.Out;
  EXPECT_NE(explained.Out.find(
                "  clears the screen, shows the four credit lines and ends with status 0; CHICK.LBM and L3.LBM "
                "stay\n"),
            std::string::npos)
      << explained.Out;
  RunResult run = RunProgram(dir / "sound", {"./tolvreen.exe"}, {.NoInput = true});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(DirectoryNames(dir / "sound"), (std::vector<std::string>{"CHICK.LBM", "L3.LBM", "tolvreen.exe"}));

  ASSERT_EQ(unlink((dir / "members/TEXT.PAS").c_str()), 0);
  std::string noNote = PackShow(dir, "members", "nonote", {"--partial"});
  explained = RunTool({"check", "--explain", noNote});
  EXPECT_EQ(explained.Status, 1);
  const std::string stop =
      "  removes TEXT.PAS: not written by this run, so not there (a file of that name in the folder is left as "
      "it is), stops with Runtime error 002; ";
  size_t at = explained.Out.find(stop);
  ASSERT_NE(at, std::string::npos) << explained.Out;
  std::string line = explained.Out.substr(at, explained.Out.find('\n', at) - at);
  EXPECT_EQ(line,
            stop + "CLEAR.COM, AMB2.COM, NORMAL.COM, THICK.COM, CHICK.LBM, L3.LBM and R7.BIN stay behind");
  EXPECT_NE(explained.Out.find("  writes TEXT.PAS: not in the data file, so nothing is written\n"),
            std::string::npos);
  EXPECT_EQ(Lines(explained.Out).back(), "the launcher stops on this file in both modes");
  run = RunProgram(dir / "nonote", {"./tolvreen.exe"}, {.NoInput = true});
  EXPECT_EQ(run.Status, 2) << run.Out;
  std::vector<std::string> left = DirectoryNames(dir / "nonote");
  left.erase(std::find(left.begin(), left.end(), "tolvreen.exe"));
  EXPECT_EQ(left, StayingNames(line));
}

}  // namespace

namespace {

// A real launcher the tool's verdicts are set against, as this build has it:
// the image alone, the show packed behind it, and how the host starts it.
struct RealLauncher {
  std::string Name;
  std::string Image;
  std::string Show;
  std::vector<std::string> Wrapper;  // put before the launcher file's path
  RunOptions Options;
  bool ExactNames;      // a POSIX launcher: names that differ in case are other files
  std::string LeftOut;  // why it cannot run here; empty when it can
};

// Why the kernel cannot run programs through binfmt_misc's `handler`, or
// an empty string.
std::string BinfmtMissing(const std::string& handler) {
  std::string path = "/proc/sys/fs/binfmt_misc/" + handler;
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return handler + " is not registered with binfmt_misc";
  if (ReadFileText(path).rfind("enabled", 0) != 0) return handler + " is disabled";
  return "";
}

std::vector<RealLauncher> RealLaunchers() {
  std::vector<RealLauncher> all = {{"posix", POSIX_IMAGE_FILE, SHOW_FILE, {}, {.NoInput = true}, true, ""}};
#ifdef ARM64_SHOW_FILE
  all.push_back({"linux-arm64", ARM64_IMAGE_FILE, ARM64_SHOW_FILE, {}, {.NoInput = true, .DeadlineSeconds = 60},
                 true, BinfmtMissing("qemu-aarch64")});
#endif
#ifdef WINDOWS_SHOW_FILE
  RunOptions wine = {.NoInput = true,
                     .Environment = {"WINEPREFIX=" WINE_PREFIX, "WINEDEBUG=-all",
                                     "WINEDLLOVERRIDES=mscoree,mshtml=,winemenubuilder.exe=d", "LC_ALL=C.UTF-8"},
                     .DeadlineSeconds = 60};
  all.push_back({"windows", WINDOWS_IMAGE_FILE, WINDOWS_SHOW_FILE, {WINE_EXECUTABLE}, wine, false, ""});
#endif
  return all;
}

// Runs the launcher file `name` in `folder` as `launcher` starts it.
RunResult RunLauncher(const RealLauncher& launcher, const std::string& folder, const std::string& name) {
  std::vector<std::string> argv = launcher.Wrapper;
  argv.push_back(folder + "/" + name);
  return RunProgram(folder, argv, launcher.Options);
}

// The show as another build of the same image makes it: one byte that its
// loader never reads changed (the ELF header's index of the section names,
// of an image without sections, or a reserved word of the MZ header), so
// that the tool does not carry the image.
Bytes Rebuilt(Bytes show) {
  show[show[0] == 'M' ? 0x24 : 62] ^= 1;
  return show;
}

// The same with an image mark naming `base`: the image's own, or one put
// right behind its `imageSize` bytes, in the padding up to its base.
Bytes RebuiltWithMark(Bytes show, size_t imageSize, int32_t base) {
  show = Rebuilt(std::move(show));
  if (FindImageMark(show.data(), imageSize).Found) return show;
  ImageMarkBytes mark = EncodeImageMark(base, 0);
  EXPECT_LE(imageSize + ImageMarkSize, static_cast<size_t>(base));
  std::copy(std::begin(mark.Bytes), std::end(mark.Bytes), show.begin() + static_cast<std::ptrdiff_t>(imageSize));
  return show;
}

// The same without an image mark, as a build of an image without one makes
// it: the magic of every mark in the image's `imageSize` bytes broken.
Bytes RebuiltWithoutMark(Bytes show, size_t imageSize) {
  show = Rebuilt(std::move(show));
  for (ImageMark mark; (mark = FindImageMark(show.data(), imageSize)).Found;)
    show[static_cast<size_t>(mark.Position)] ^= 0xff;
  return show;
}

// A file set against the real launcher: what the maker puts in a folder,
// the file check and the launcher are given, what check says (its status
// and a line it prints on standard output or error) and the status the
// launcher ends with.
struct VerdictRow {
  const char* Label;
  // Writes the folder's files from the show and its image's size and base;
  // returns the name of the file to check and start.
  std::function<std::string(const std::string& folder, const Bytes& show, size_t imageSize, int32_t base)> Make;
  int CheckStatus;
  std::function<std::string(int32_t base)> CheckSays;
  int LauncherStatus;
  bool ExactNamesOnly = false;  // a fault of names that only a POSIX launcher tells apart
  // Checks the folder once the launcher has run, when given.
  std::function<void(const std::string& folder)> After = nullptr;
};

// `show` with the entry of `name`.`ext` renamed to `name`.`other`: a
// member the launcher asks for that the data file lacks.
Bytes WithoutMember(Bytes show, int32_t base, const std::string& name, const std::string& ext,
                    const std::string& other) {
  for (int32_t i = 1; i <= MaxMembers; i++) {
    uint8_t* entry = show.data() + base + EntriesField + EntrySize * (i - 1);
    if (std::string(entry + EntryNameField + 1, entry + EntryNameField + 1 + entry[EntryNameField]) != name ||
        std::string(entry + EntryExtField + 1, entry + EntryExtField + 1 + entry[EntryExtField]) != ext)
      continue;
    std::copy(other.begin(), other.end(), entry + EntryExtField + 1);
    return show;
  }
  ADD_FAILURE() << "no entry " << name << "." << ext;
  return show;
}

// What the user keeps beside a show that lacks TEXT.PAS and EIGHT.EXE.
const char UserNote[] = "my note";
const char UserProgram[] = "#!/bin/sh\necho ran > ran.txt\n";

const VerdictRow Verdicts[] = {
    {"MarkedImageHeaderZeroedDecoyAppended",
     [](const std::string& folder, const Bytes& show, size_t imageSize, int32_t base) {
       Bytes bytes = RebuiltWithMark(show, imageSize, base);
       bytes.insert(bytes.end(), show.begin() + base, show.end());
       std::fill_n(bytes.begin() + base, HeaderSize, 0);
       WriteFile(folder + "/tolvreen.exe", bytes, 0755);
       return std::string("tolvreen.exe");
     },
     1,
     [](int32_t base) {
       return " problems, data file at base " + std::to_string(base) + ", as the image's mark says\n";
     },
     2},
    {"UnmarkedImageHeaderZeroedDecoyAppended",
     [](const std::string& folder, const Bytes& show, size_t imageSize, int32_t base) {
       Bytes bytes = RebuiltWithoutMark(show, imageSize);
       bytes.insert(bytes.end(), show.begin() + base, show.end());
       std::fill_n(bytes.begin() + base, HeaderSize, 0);
       WriteFile(folder + "/tolvreen.exe", bytes, 0755);
       return std::string("tolvreen.exe");
     },
     1,
     [](int32_t base) {
       return ", and a header of zero bytes at base " + std::to_string(base) +
              "; give --base N, the base its launcher was built with";
     },
     2},
    {"NamedOtherwise",
     [](const std::string& folder, const Bytes& show, size_t, int32_t) {
       WriteFile(folder + "/cafe.exe", show, 0755);
       return std::string("cafe.exe");
     },
     1,
     [](int32_t) {
       return ": file: name: started as cafe.exe the launcher stops at once with Runtime error 002: it opens its "
              "own file only as tolvreen.exe (rename it to tolvreen.exe)";
     },
     2},
    {"BesideItsNameInOtherCase",
     [](const std::string& folder, const Bytes& show, size_t, int32_t base) {
       WriteFile(folder + "/TOLVREEN.EXE", show, 0755);
       // Beside it a copy with its header wiped, which the launcher stops
       // on.
       Bytes other = show;
       std::fill_n(other.begin() + base, HeaderSize, 0);
       WriteFile(folder + "/tolvreen.exe", other, 0755);
       return std::string("TOLVREEN.EXE");
     },
     1,
     [](int32_t) {
       return ": file: name: its folder also holds tolvreen.exe, another file, which the launcher started as "
              "TOLVREEN.EXE may open instead";
     },
     2,
     true},
    // A member that this run did not write is not there: a file of the
    // user's of its name is neither started nor removed.
    {"MissingMembersBesideUserFilesOfTheirNames",
     [](const std::string& folder, const Bytes& show, size_t, int32_t base) {
       Bytes bytes = WithoutMember(WithoutMember(show, base, "TEXT", "PAS", "PAX"), base, "EIGHT", "EXE", "EXF");
       WriteFile(folder + "/tolvreen.exe", bytes, 0755);
       WriteFile(folder + "/text.pas", TextBytes(UserNote), 0644);
       WriteFile(folder + "/eight.exe", TextBytes(UserProgram), 0755);
       return std::string("tolvreen.exe");
     },
     1,
     [](int32_t) {
       return ": members: EIGHT.EXE: missing; the full show asks for it; it is never started, nor a file of that "
              "name in the folder; the launcher stops with error 2 when it removes it";
     },
     2,
     false,
     [](const std::string& folder) {
       EXPECT_EQ(ReadFile(folder + "/text.pas"), TextBytes(UserNote));
       EXPECT_EQ(ReadFile(folder + "/eight.exe"), TextBytes(UserProgram));
       struct stat status;
       EXPECT_NE(stat((folder + "/ran.txt").c_str(), &status), 0) << "the user's eight.exe was started";
     }},
};

void PrintTo(const VerdictRow& c, std::ostream* out) { *out << c.Label; }

class ToolAndRealLauncher : public testing::TestWithParam<VerdictRow> {};

// What check says of the file and what each real launcher then does agree:
// a file the launcher stops on is never called sound.
TEST_P(ToolAndRealLauncher, AgreeOnTheFile) {
  const VerdictRow& c = GetParam();
  for (const RealLauncher& launcher : RealLaunchers()) {
    SCOPED_TRACE(launcher.Name);
    if (c.ExactNamesOnly && !launcher.ExactNames) continue;
    if (!launcher.LeftOut.empty()) {
      std::cout << "[  SKIPPED ] " << launcher.Name << ": left out: " << launcher.LeftOut << "\n";
      continue;
    }
    int32_t base = static_cast<int32_t>(BaseOf(launcher.Show));
    size_t imageSize = ReadFile(launcher.Image).size();
    TempDir folder;
    std::string name = c.Make(folder.Path(), ReadFile(launcher.Show), imageSize, base);
    RunResult check = RunTool({"check", folder / name});
    EXPECT_EQ(check.Status, c.CheckStatus) << check.Out << check.Err;
    EXPECT_NE((check.Out + check.Err).find(c.CheckSays(base)), std::string::npos) << check.Out << check.Err;
    // The JSON verdict agrees, and the explanation never ends as if the
    // show ran.
    RunResult json = RunTool({"check", "--json", folder / name});
    EXPECT_EQ(json.Status, 1);
    EXPECT_EQ(json.Out.find("\"sound\": true"), std::string::npos) << json.Out;
    RunResult explained = RunTool({"check", "--explain", folder / name});
    EXPECT_EQ(explained.Status, 1);
    std::vector<std::string> lines = Lines(explained.Out);
    if (!lines.empty())
      EXPECT_NE(lines.back().rfind("the launcher runs this file to its end", 0), 0u) << explained.Out;
    RunResult run = RunLauncher(launcher, folder.Path(), name);
    EXPECT_EQ(run.Status, c.LauncherStatus) << run.Out;
    if (c.After) c.After(folder.Path());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ToolAndRealLauncher, testing::ValuesIn(Verdicts),
                         [](const testing::TestParamInfo<VerdictRow>& param) { return param.param.Label; });

}  // namespace
