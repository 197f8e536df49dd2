// `ferrolith extract`: names from the file are untrusted; nothing is written
// outside the directory, through a link, or over a file without --force.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "memberstore/datafile.h"
#include "tests/support/datafile.h"
#include "tests/tool/support.h"

namespace {

struct NameCase {
  const char* Label;
  std::string Stem;
  std::string Ext;
  std::string Shown;   // the name as the message prints it
  std::string Reason;  // empty: the name is safe and written
};

const NameCase NameCases[] = {
    {"DotDot", "..", "", "..", "it holds \"..\""},
    {"DotDotBeforeExt", "..", "EXE", "...EXE", "it holds \"..\""},
    {"ParentPath", "../../X", "", "../../X", "it holds \"..\""},
    {"LeadingSlash", "/ETC", "", "/ETC", "it holds a path separator"},
    {"SlashInExt", "A", "/B", "A./B", "it holds a path separator"},
    {"Backslash", "A\\B", "", "A\\x5cB", "it holds a path separator"},
    {"DriveLetter", "C:X", "", "C:X", "it holds a drive letter or colon"},
    {"ControlCharacter", "A\x01", "TXT", "A\\x01.TXT", "it holds a control character"},
    {"LineFeed", "A\nB", "", "A\\x0aB", "it holds a control character"},
    {"Delete", "A\x7f", "", "A\\x7f", "it holds a control character"},
    {"Con", "CON", "", "CON", "it is the DOS device name CON"},
    {"NulWithExtension", "NUL", "TXT", "NUL.TXT", "it is the DOS device name NUL"},
    {"Prn", "PRN", "BAT", "PRN.BAT", "it is the DOS device name PRN"},
    {"Aux", "AUX", "", "AUX", "it is the DOS device name AUX"},
    {"LowerCaseCom1", "com1", "EXE", "com1.EXE", "it is the DOS device name COM1"},
    {"Com9", "COM9", "", "COM9", "it is the DOS device name COM9"},
    {"Lpt1", "LPT1", "PRN", "LPT1.PRN", "it is the DOS device name LPT1"},
    {"Lpt9", "LPT9", "", "LPT9", "it is the DOS device name LPT9"},
    {"SlashInStem", "A/B", "TXT", "A/B.TXT", "it holds a path separator"},
    {"BackslashAlone", "\\", "", "\\x5c", "it holds a path separator"},
    {"ColonAlone", ":", "", ":", "it holds a drive letter or colon"},
    {"Escape", "\x1b[2J", "", "\\x1b[2J", "it holds a control character"},
    {"Blank", "A B", "TXT", "A B.TXT", "it holds a blank"},
    {"BlankAlone", " ", "", " ", "it holds a blank"},
    {"NoName", "", "", "", "it names no file"},
    {"Dot", ".", "", ".", "it names no file"},
    {"DamagedLength", "ABCDEFGHI", "", "ABCDEFGH", "its name field is damaged"},
    // Near misses that are ordinary names.
    {"Com10", "COM10", "EXE", "COM10.EXE", ""},
    {"Com0", "COM0", "", "COM0", ""},
    {"Null", "NULL", "X", "NULL.X", ""},
    {"Console", "CONSOLE", "TXT", "CONSOLE.TXT", ""},
    {"NoExtension", "README", "", "README", ""},
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.Label; }

// A launcher file whose first entry has the case's name and holds "evil",
// followed by OK.TXT holding "fine".
Bytes NameCaseFile(const NameCase& c) {
  Bytes bytes = BuildLauncherFile(DefaultDataFileBase,
                                  {{c.Stem, c.Ext, TextBytes("evil")}, {"OK", "TXT", TextBytes("fine")}});
  // A stem too long for its field keeps its length byte, as in a damaged file.
  if (c.Stem.size() > NameCapacity)
    bytes[DefaultDataFileBase + EntriesField + EntryNameField] = static_cast<uint8_t>(c.Stem.size());
  return bytes;
}

class ExtractName : public testing::TestWithParam<NameCase> {};

TEST_P(ExtractName, RefusesEveryDangerousNameAndWritesTheRest) {
  const NameCase& c = GetParam();
  TempDir dir;
  std::string file = dir / "tolvreen.exe";
  WriteFile(file, NameCaseFile(c));
  ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
  RunResult run = RunTool({"extract", file, "-C", dir / "out"});
  EXPECT_EQ(DirectoryNames(dir.Path()), (std::vector<std::string>{"out", "tolvreen.exe"}));
  EXPECT_EQ(ReadFile(dir / "out/OK.TXT"), TextBytes("fine"));
  if (c.Reason.empty()) {
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(ReadFile(dir / ("out/" + c.Shown)), TextBytes("evil"));
  } else {
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "ferrolith: " + file + ": entry 1 \"" + c.Shown + "\": refused: " + c.Reason + "\n");
    EXPECT_EQ(DirectoryNames(dir / "out"), (std::vector<std::string>{"OK.TXT"}));
  }
}

// check says of the same names what extract does of them.
TEST_P(ExtractName, CheckJudgesTheNameAsExtractDoes) {
  const NameCase& c = GetParam();
  TempDir dir;
  std::string file = dir / "tolvreen.exe";
  WriteFile(file, NameCaseFile(c));
  RunResult run = RunTool({"check", "--partial", file});
  std::vector<std::string> lines = Lines(run.Out);
  if (c.Reason.empty()) {
    EXPECT_EQ(run.Status, 0) << run.Out;
    return;
  }
  EXPECT_EQ(run.Status, 1);
  // A damaged length is said as such; every other refusal with extract's
  // own reason.
  std::string expected =
      c.Stem.size() > NameCapacity
          ? file + ": entry 1: Name: length " + std::to_string(c.Stem.size()) + " is over 8"
          : file + ": entry 1: Name, Ext: \"" + c.Shown + "\": extract refuses it: " + c.Reason;
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], expected) << run.Out;
}

INSTANTIATE_TEST_SUITE_P(Table, ExtractName, testing::ValuesIn(NameCases),
                         [](const testing::TestParamInfo<NameCase>& param) { return param.param.Label; });

class Extract : public testing::Test {
 protected:
  void SetUp() override {
    File = Dir / "tolvreen.exe";
    WriteFile(File, BuildLauncherFile(DefaultDataFileBase, {{"READER", "EXE", TextBytes("reader")},
                                                            {"TEXT", "PAS", TextBytes("text")},
                                                            {"TEXT", "PAS", TextBytes("later text")}}));
    ASSERT_EQ(mkdir((Dir / "out").c_str(), 0755), 0);
    WriteFile(Dir / "target", TextBytes("keep me"));
  }
  TempDir Dir;
  std::string File;
};

TEST_F(Extract, WritesAllMembersIntoTheDirectoryAndTheLaterOfTwoNames) {
  mode_t old = umask(022);
  RunResult run = RunTool({"extract", File, "--directory=" + Dir / "out"});
  umask(old);
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(DirectoryNames(Dir / "out"), (std::vector<std::string>{"READER.EXE", "TEXT.PAS"}));
  EXPECT_EQ(ReadFile(Dir / "out/TEXT.PAS"), TextBytes("later text"));
  struct stat status;
  ASSERT_EQ(stat((Dir / "out/READER.EXE").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0755u);
  ASSERT_EQ(stat((Dir / "out/TEXT.PAS").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
}

// DOS runs a program by its extension: each of the three is written
// executable, anything else not.
TEST(ExtractModes, ProgramsByTheirExtensionAreExecutable) {
  TempDir dir;
  WriteFile(dir / "tolvreen.exe",
            BuildLauncherFile(DefaultDataFileBase, {{"A", "EXE", TextBytes("a")}, {"B", "COM", TextBytes("b")},
                                                    {"C", "BAT", TextBytes("c")}, {"D", "LBM", TextBytes("d")},
                                                    {"EXE", "", TextBytes("e")}}));
  mode_t old = umask(022);
  RunResult run = RunTool({"extract", dir / "tolvreen.exe", "-C", dir / "out"});
  umask(old);
  EXPECT_EQ(run.Status, 0) << run.Err;
  for (auto [name, mode] : std::vector<std::pair<std::string, mode_t>>{
           {"A.EXE", 0755}, {"B.COM", 0755}, {"C.BAT", 0755}, {"D.LBM", 0644}, {"EXE", 0644}}) {
    struct stat status;
    ASSERT_EQ(stat((dir / "out/" + name).c_str(), &status), 0) << name;
    EXPECT_EQ(status.st_mode & 0777, mode) << name;
  }
}

TEST_F(Extract, WritesOnlyTheNamedMembersInAnyCase) {
  RunResult run = RunTool({"extract", "-v", File, "reader.exe", "-C", Dir / "out"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, File + ": data file at base " + DefaultBaseText + "\n" + Dir / "out/READER.EXE" + "\n");
  EXPECT_EQ(DirectoryNames(Dir / "out"), (std::vector<std::string>{"READER.EXE"}));
}

// The base given is where the data file is read, whatever stands there:
// the tool does not look elsewhere for one.
TEST_F(Extract, ReadsTheDataFileAtTheBaseGivenOrNowhere) {
  RunResult run = RunTool({"extract", "--base", PortableBaseText, File, "TEXT.PAS", "-C", Dir / "out"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "ferrolith: " + File +
                         ": data file header cut short: the file ends 0 bytes into the 2437-byte header "
                         "at base " +
                         PortableBaseText + "\n");
  EXPECT_EQ(DirectoryNames(Dir / "out"), std::vector<std::string>{});
}

TEST_F(Extract, AMissingNameIsAnErrorButTheOthersAreWritten) {
  RunResult run = RunTool({"extract", File, "NONE.TXT", "TEXT.PAS", "-C", Dir / "out"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "ferrolith: " + File + ": no member NONE.TXT\n");
  EXPECT_EQ(DirectoryNames(Dir / "out"), (std::vector<std::string>{"TEXT.PAS"}));
}

TEST_F(Extract, NeverReplacesAFileOrALinkWithoutForce) {
  WriteFile(Dir / "out/TEXT.PAS", TextBytes("mine"));
  ASSERT_EQ(symlink((Dir / "target").c_str(), (Dir / "out/READER.EXE").c_str()), 0);
  RunResult run = RunTool({"extract", File, "-C", Dir / "out"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "ferrolith: " + Dir / "out/READER.EXE" + ": exists; --force replaces it\n" +
                         "ferrolith: " + Dir / "out/TEXT.PAS" + ": exists; --force replaces it\n");
  EXPECT_EQ(ReadFile(Dir / "out/TEXT.PAS"), TextBytes("mine"));
  EXPECT_EQ(ReadFile(Dir / "target"), TextBytes("keep me"));
  EXPECT_EQ(DirectoryNames(Dir / "out"), (std::vector<std::string>{"READER.EXE", "TEXT.PAS"}));
}

TEST_F(Extract, ForceReplacesALinkItselfNotWhatItPointsTo) {
  ASSERT_EQ(symlink((Dir / "target").c_str(), (Dir / "out/READER.EXE").c_str()), 0);
  ASSERT_EQ(symlink((Dir / "nowhere").c_str(), (Dir / "out/TEXT.PAS").c_str()), 0);
  RunResult run = RunTool({"extract", "--force", File, "-C", Dir / "out"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  struct stat status;
  ASSERT_EQ(lstat((Dir / "out/READER.EXE").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(ReadFile(Dir / "out/READER.EXE"), TextBytes("reader"));
  EXPECT_EQ(ReadFile(Dir / "target"), TextBytes("keep me"));
  EXPECT_EQ(DirectoryNames(Dir.Path()), (std::vector<std::string>{"out", "target", "tolvreen.exe"}));
}

// A member the launcher never asks for cannot stop it: one outside the
// file is refused alone, and the members the launcher reads are written.
TEST_F(Extract, RefusesAnUnaskedMemberOutsideTheFileAndWritesTheOthers) {
  Bytes bytes = BuildLauncherFile(DefaultDataFileBase, {{"READER", "EXE", TextBytes("reader")},
                                                        {"EXTRA", "TXT", TextBytes("extra")},
                                                        {"TEXT", "PAS", TextBytes("text")}});
  // Entry 2's Size, far past the end of the file.
  PutLe32(bytes.data() + DefaultDataFileBase + EntriesField + EntrySize + EntrySizeField, 1 << 30);
  WriteFile(File, bytes);
  RunResult run = RunTool({"extract", "-q", File, "-C", Dir / "out"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err,
            "ferrolith: " + File + ": entry 2 \"EXTRA.TXT\": refused: the member lies outside the file\n");
  EXPECT_EQ(DirectoryNames(Dir / "out"), (std::vector<std::string>{"READER.EXE", "TEXT.PAS"}));

  // An empty member is never read, wherever it says it starts: the launcher
  // writes it empty, and so does extract.
  PutLe32(bytes.data() + DefaultDataFileBase + EntriesField + EntrySize + EntrySizeField, 0);
  PutLe32(bytes.data() + DefaultDataFileBase + EntriesField + EntrySize + EntryOffsetField, 1 << 30);
  WriteFile(File, bytes);
  RunResult empty = RunTool({"extract", "-q", "--force", File, "-C", Dir / "out"});
  EXPECT_EQ(empty.Status, 0) << empty.Err;
  EXPECT_EQ(ReadFile(Dir / "out/EXTRA.TXT"), Bytes{});
}

// A write that fails half way (here a file-size limit, with SIGXFSZ at its
// default action as a shell leaves it) leaves neither a half file nor the
// temporary file, and says why.
TEST_F(Extract, AFailedWriteLeavesNoHalfFile) {
  WriteFile(File, BuildLauncherFile(DefaultDataFileBase, {{"BIG", "BIN", Bytes(200000, 'b')}}));
  ASSERT_EQ(mkdir((Dir / "in").c_str(), 0755), 0);
  WriteFile(Dir / "in/BIG.BIN", Bytes(200000, 'b'));
  const std::vector<std::string> commands[] = {
      {FERROLITH_PATH, "extract", File, "-C", Dir / "out"},
      {FERROLITH_PATH, "pack", "-q", "--partial", "-o", Dir / "out/tolvreen.exe", Dir / "in/BIG.BIN"},
  };
  const std::string failed[] = {Dir / "out/BIG.BIN", Dir / "out/tolvreen.exe"};
  for (size_t i = 0; i < 2; i++) {
    RunResult run = RunProgram(".", commands[i], {.NoInput = true, .FileSizeLimit = 100000, .CaptureErrors = true});
    EXPECT_EQ(run.Status, 1) << commands[i][1];
    EXPECT_EQ(run.Err, "ferrolith: " + failed[i] + ": write failed: File too large\n");
    EXPECT_EQ(DirectoryNames(Dir / "out"), std::vector<std::string>{});
  }
}

// The launcher stops on these files (on the count whatever it asks for, on
// a member it asks for that is broken); extract says so and writes nothing,
// unless forced.
TEST_F(Extract, RefusesAFileTheLauncherStopsOnUnlessForced) {
  struct Case {
    std::function<void(Bytes&)> Break;
    std::string Why;
  };
  const Case cases[] = {
      {[](Bytes& f) { PutLe16(f.data() + DefaultDataFileBase + MemberCountField, 101); },
       "MemberCount 101 is over 100"},
      {[](Bytes& f) {
         PutLe32(f.data() + DefaultDataFileBase + EntriesField + EntrySize + EntrySizeField, -1);
       },
       "entry 2 (TEXT.PAS) has a negative offset or size"},
      {[](Bytes& f) {
         PutLe32(f.data() + DefaultDataFileBase + EntriesField + EntrySize + EntrySizeField, 1 << 30);
       },
       "entry 2 (TEXT.PAS) reaches past the end of the file"},
  };
  Bytes sound = ReadFile(File);
  for (const Case& c : cases) {
    Bytes bytes = sound;
    c.Break(bytes);
    WriteFile(File, bytes);
    RunResult run = RunTool({"extract", File, "-C", Dir / "out"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "ferrolith: " + File + ": refused: the launcher stops on this file: " + c.Why +
                           " (--force extracts it anyway)\n");
    EXPECT_EQ(DirectoryNames(Dir / "out"), std::vector<std::string>{});
    RunResult forced = RunTool({"extract", "--force", File, "READER.EXE", "-C", Dir / "out"});
    EXPECT_EQ(forced.Status, 0) << forced.Err;
    EXPECT_EQ(ReadFile(Dir / "out/READER.EXE"), TextBytes("reader"));
    ASSERT_EQ(unlink((Dir / "out/READER.EXE").c_str()), 0);
  }
}

TEST_F(Extract, WritesOneMemberToStandardOutput) {
  RunResult run = RunTool({"extract", "-O", File, "text.pas"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "later text");
  EXPECT_EQ(run.Err, "");
  RunResult none = RunTool({"extract", "--stdout", File, "NONE.TXT"});
  EXPECT_EQ(none.Status, 1);
  EXPECT_EQ(none.Out, "");
  EXPECT_EQ(none.Err, "ferrolith: " + File + ": no member NONE.TXT\n");
}

// A file the launcher runs despite its faults (here bytes after the last
// member) is extracted as the launcher reads it, with a note that -q
// silences; a sound one gets none.
TEST_F(Extract, NotesAnUnsoundFileUnlessQuiet) {
  RunResult plain = RunTool({"extract", File, "TEXT.PAS", "-C", Dir / "out"});
  EXPECT_EQ(plain.Err, "");
  Bytes bytes = ReadFile(File);
  bytes.insert(bytes.end(), 3, 'x');
  WriteFile(File, bytes);
  RunResult noted = RunTool({"extract", "--force", File, "TEXT.PAS", "-C", Dir / "out"});
  EXPECT_EQ(noted.Status, 0);
  EXPECT_EQ(noted.Err, "ferrolith: " + File +
                           ": note: not sound (1 problem, 'ferrolith check' names them); the members are "
                           "those the launcher reads, data file at base " +
                           DefaultBaseText + "\n");
  RunResult quiet = RunTool({"extract", "-q", "--force", File, "TEXT.PAS", "-C", Dir / "out"});
  EXPECT_EQ(quiet.Status, 0);
  EXPECT_EQ(quiet.Err, "");
  EXPECT_EQ(ReadFile(Dir / "out/TEXT.PAS"), TextBytes("later text"));
}

// --force replaces files and links, never a device, a FIFO or a socket;
// without it the same is said, once, and not that --force would help.
TEST_F(Extract, ForceNeverReplacesAFifoOrADirectory) {
  ASSERT_EQ(mkfifo((Dir / "out/READER.EXE").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((Dir / "out/TEXT.PAS").c_str(), 0755), 0);
  for (bool force : {true, false}) {
    SCOPED_TRACE(force ? "--force" : "without --force");
    std::vector<std::string> args = {"extract", File, "-C", Dir / "out"};
    if (force) args.push_back("--force");
    RunResult run = RunTool(args);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "ferrolith: " + Dir / "out/READER.EXE" +
                           ": is a FIFO; only a regular file or a link is replaced, even with --force\n" +
                           "ferrolith: " + Dir / "out/TEXT.PAS" +
                           ": is a directory; only a regular file or a link is replaced, even with --force\n");
    struct stat status;
    ASSERT_EQ(lstat((Dir / "out/READER.EXE").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(DirectoryNames(Dir / "out"), (std::vector<std::string>{"READER.EXE", "TEXT.PAS"}));
  }
}

// -C makes its folder, and those above it, as tar -C does not but users
// expect; a file in the way is an error.
TEST_F(Extract, MakesAnAbsentDirectory) {
  RunResult run = RunTool({"extract", File, "-C", Dir / "new/deeper"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(DirectoryNames(Dir / "new/deeper"), (std::vector<std::string>{"READER.EXE", "TEXT.PAS"}));
  WriteFile(Dir / "plain", TextBytes("a file"));
  RunResult blocked = RunTool({"extract", File, "-C", Dir / "plain/sub"});
  EXPECT_EQ(blocked.Status, 1);
  EXPECT_EQ(blocked.Err, "ferrolith: " + Dir / "plain/sub" + ": Not a directory\n");
}

}  // namespace
