// The real launcher, run in temporary folders with fixture programs that
// log that they ran and what they found in the folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>


#include "memberstore/datafile.h"
#include "tests/support/datafile.h"
#include "tests/support/failure.h"
#include "tests/support/show.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

bool IsProgram(const std::string& file) {
  return std::find(ShowPrograms.begin(), ShowPrograms.end(), file) != ShowPrograms.end();
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// A program that appends its name to log.txt and lists the folder.
std::string Script(const std::string& name) {
  std::string n = Lower(name);
  return "#!/bin/sh\necho " + n + " >> log.txt\nls > seen-" + n + ".txt\n";
}


// The members of a show, `leaveOut` left out: scripts for the programs,
// 3000 bytes for the others.
std::vector<TestMember> ShowMembers(const std::vector<std::string>& leaveOut = {}) {
  std::vector<TestMember> members;
  for (TestMember& m : SmallShowMembers([](const std::string& file) { return Script(file.substr(0, file.find('.'))); },
                                        3000)) {
    if (std::find(leaveOut.begin(), leaveOut.end(), m.Name + "." + m.Ext) == leaveOut.end()) members.push_back(m);
  }
  return members;
}

void WriteLauncher(const std::string& path, std::vector<uint8_t> file) {
  std::vector<uint8_t> image = ReadFile(LAUNCHER_IMAGE);
  EXPECT_LE(image.size(), static_cast<size_t>(DATA_FILE_BASE));
  std::copy(image.begin(), image.end(), file.begin());
  WriteFile(path, std::string(file.begin(), file.end()), 0755);
}

std::string MakeShow(const std::vector<TestMember>& members, const std::string& name = "tolvreen.exe") {
  std::string folder = MakeFolder();
  WriteLauncher(folder + "/" + name, BuildLauncherFile(DATA_FILE_BASE, members));
  return folder;
}

RunResult Launch(const std::string& folder, std::vector<std::string> args = {}, const RunOptions& options = {},
                 const std::string& name = "tolvreen.exe") {
  args.insert(args.begin(), folder + "/" + name);
  return RunProgram(folder, args, options);
}

std::set<std::string> Set(std::initializer_list<std::string> names) { return names; }

std::set<std::string> Seen(const std::string& folder, const std::string& program) {
  std::set<std::string> names;
  std::stringstream listing(ReadFileText(folder + "/seen-" + program + ".txt"));
  for (std::string line; std::getline(listing, line);) names.insert(line);
  return names;
}

TEST(Launcher, FullShowWritesStartsAndRemovesInOrder) {
  for (std::vector<std::string> args : {std::vector<std::string>{}, {""}, {" "}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    std::string folder = MakeShow(ShowMembers());
    RunResult run = Launch(folder, args, {.NoInput = true});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, std::string(".[k3] wait...") + Credits);
    EXPECT_EQ(ReadFileText(folder + "/log.txt"), "eight\nreader\n82\n");
    std::set<std::string> all(ShowOrder.begin(), ShowOrder.end());
    all.insert({"tolvreen.exe", "log.txt", "seen-eight.txt"});
    EXPECT_EQ(Seen(folder, "eight"), all);
    EXPECT_EQ(FolderEntries(folder), Set({"CHICK.LBM", "L3.LBM", "tolvreen.exe", "log.txt", "seen-eight.txt",
                                          "seen-reader.txt", "seen-82.txt"}));
    std::vector<uint8_t> chick = MemberBytes(ShowMembers(), "CHICK.LBM");
    EXPECT_EQ(ReadFileText(folder + "/CHICK.LBM"), std::string(chick.begin(), chick.end()));
  }
}

TEST(Launcher, AnyArgumentRunsTheReaderAlone) {
  for (std::vector<std::string> args : {std::vector<std::string>{"x"}, {"a", "b"}, {"/(c)"}, {"-"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    std::string folder = MakeShow(ShowMembers());
    RunResult run = Launch(folder, args, {.NoInput = true});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, std::string(".[k3] wait...") + Credits);
    EXPECT_EQ(ReadFileText(folder + "/log.txt"), "reader\n");
    EXPECT_EQ(Seen(folder, "reader"), Set({"READER.EXE", "CLEAR.COM", "AMB2.COM", "NORMAL.COM", "THICK.COM",
                                           "TEXT.PAS", "R7.BIN", "tolvreen.exe", "log.txt", "seen-reader.txt"}));
    EXPECT_EQ(FolderEntries(folder), Set({"tolvreen.exe", "log.txt", "seen-reader.txt"}));
  }
}

TEST(Launcher, TheSwitchShowsTheNoticeAndWaitsForALine) {
  // The Notice's bytes as code page 437 glyphs: ESC and 26 as arrows, 0xE1
  // as sharp s; CR and LF act.
  const std::string notice =
      "\u2190[2JFerrolith V0.00\u00df\r\nKordwain All-In-1 member store for disk issues.\r\nCopy it, share it.\r\n"
      "\u2192";
  for (bool fed : {true, false}) {
    SCOPED_TRACE(fed ? "fed a line" : "at end of input");
    std::string folder = MakeShow(ShowMembers());
    RunOptions options;
    options.Input = "\n";
    options.NoInput = !fed;
    RunResult run = Launch(folder, {"/(C)"}, options);
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, notice + ".[k3] wait..." + Credits);
    EXPECT_EQ(ReadFileText(folder + "/log.txt"), "reader\n");
  }
}

TEST(Launcher, TheCommandTailIsTheArgumentsJoinedByBlanks) {
  struct {
    std::vector<std::string> Arguments;
    bool Notice;
  } cases[] = {
      {{"/(C) x"}, true},   // the first run of the tail is "/(C)"
      {{"", "/(C)"}, true},  // an empty argument is no argument
      {{"\t/(C)\t"}, true},
      {{"x", "/(C)"}, false},
      {{"/(C)x"}, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Arguments));
    std::string folder = MakeShow(ShowMembers());
    RunResult run = Launch(folder, c.Arguments, {.NoInput = true});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out.find("Ferrolith V0.00") != std::string::npos, c.Notice);
    EXPECT_EQ(ReadFileText(folder + "/log.txt"), "reader\n");
  }
}

TEST(Launcher, TheSwitchWaitsUntilALineEnds) {
  // Input without a line end is read to its end; nothing of the next line
  // is taken from the programs that follow.
  std::string folder = MakeShow(ShowMembers());
  WriteLauncher(folder + "/tolvreen.exe",
                BuildLauncherFile(DATA_FILE_BASE, [] {
                  std::vector<TestMember> members = ShowMembers();
                  members[0].Bytes = TextBytes("#!/bin/sh\nread line; echo \"reader got $line\" >> log.txt\n");
                  return members;
                }()));
  RunOptions options;
  options.Input = "first\nsecond\n";
  RunResult run = Launch(folder, {"/(C)"}, options);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(ReadFileText(folder + "/log.txt"), "reader got second\n");
}

TEST(Launcher, OnATerminalColoursTheLinesAndClearsBeforeTheCredits) {
  // The programs leave the terminal red; the credits still start white.
  std::vector<TestMember> members = ShowMembers();
  for (TestMember& m : members) {
    if (m.Ext == "EXE") m.Bytes = TextBytes(Script(m.Name) + "printf '\\033[31mred'\n");
  }
  std::string folder = MakeShow(members);
  RunResult run = Launch(folder, {}, {.NoInput = true, .Terminal = true});
  EXPECT_EQ(run.Status, 0);
  const std::string& out = run.Out;
  size_t clear = out.rfind("\x1b[2J\x1b[H");
  ASSERT_NE(clear, std::string::npos);
  // Replays the colour sequences: each character after the clear with the
  // colour it was written in.
  std::string text, colours;
  int colour = 0;
  for (size_t i = 0; i < out.size(); i++) {
    if (i == clear) i += 7;
    if (out[i] == '\x1b') {
      size_t m = out.find('m', i);
      std::string code = out.substr(i + 2, m - i - 2);
      colour = code == "37" ? 7 : code == "97" ? 15 : code == "39" ? 0 : -1;
      i = m;
      continue;
    }
    if (out[i] == '\r' || i < clear) continue;
    text += out[i];
    colours += colour == 15 ? 'W' : colour == 7 ? 'g' : '?';
  }
  EXPECT_EQ(text, Credits);
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\n') continue;
    size_t lineStart = text.rfind('\n', i) == std::string::npos ? 0 : text.rfind('\n', i) + 1;
    size_t column = i - lineStart;
    char expected = column == 0 ? 'W' : column == 1 ? 'g' : column <= 3 ? 'W' : column <= 5 ? 'g'
                    : isalnum(static_cast<unsigned char>(text[i])) ? 'g' : 'W';
    EXPECT_EQ(colours[i], expected) << "at " << i << " '" << text[i] << "'";
  }
  // The shell gets its default colour back.
  EXPECT_EQ(out.substr(out.size() - 5), "\x1b[39m");
  // With NO_COLOR nothing but the text.
  folder = MakeShow(ShowMembers());
  run = Launch(folder, {}, {.NoInput = true, .Terminal = true, .Environment = {"NO_COLOR=1"}});
  EXPECT_EQ(run.Out.find('\x1b'), std::string::npos);
}

TEST(Launcher, AMissingLauncherFileStopsWithError2BeforeWritingAnything) {
  std::string folder = MakeShow(ShowMembers(), "other.exe");
  RunResult first = Launch(folder, {}, {.NoInput = true}, "other.exe");
  EXPECT_EQ(first.Status, 2);
  EXPECT_EQ(first.Out.substr(0, 13), ".[k3] wait...");
  FailureLine line = ParseFailure(first.Out);
  ASSERT_TRUE(line.Found) << first.Out;
  EXPECT_EQ(line.Error, 2);
  EXPECT_EQ(first.Out, ".[k3] wait..." + FailureText(2, line.Place));
  EXPECT_EQ(FolderEntries(folder), Set({"other.exe"}));

  // Started from another folder: the same check, the same place.
  std::string elsewhere = MakeFolder();
  RunResult second = RunProgram(elsewhere, {folder + "/other.exe"}, {.NoInput = true});
  EXPECT_EQ(second.Status, 2);
  EXPECT_EQ(ParseFailure(second.Out).Place, line.Place);
  EXPECT_TRUE(FolderEntries(elsewhere).empty());
}

TEST(Launcher, FailuresStopWithTheirNumberAtTheirOwnPlace) {
  std::set<std::string> places;
  {
    // The header cut short: 100.
    std::vector<uint8_t> file = BuildLauncherFile(DATA_FILE_BASE, ShowMembers());
    file.resize(DATA_FILE_BASE + 1000);
    std::string folder = MakeFolder();
    WriteLauncher(folder + "/tolvreen.exe", file);
    RunResult run = Launch(folder, {}, {.NoInput = true});
    EXPECT_EQ(run.Status, 100);
    FailureLine line = ParseFailure(run.Out);
    EXPECT_EQ(line.Error, 100);
    places.insert(line.Place);
    EXPECT_EQ(FolderEntries(folder), Set({"tolvreen.exe"}));
  }
  {
    // The disk fills while a picture is written: 101, and what was written
    // so far stays.
    std::vector<TestMember> members = ShowMembers();
    for (TestMember& m : members) {
      if (m.Name == "CHICK") m.Bytes = Pattern(20000, 1);
    }
    std::string folder = MakeShow(members);
    RunResult run = Launch(folder, {}, {.NoInput = true, .FileSizeLimit = 8192});
    EXPECT_EQ(run.Status, 101);
    FailureLine line = ParseFailure(run.Out);
    EXPECT_EQ(line.Error, 101);
    places.insert(line.Place);
    EXPECT_EQ(ReadFileText(folder + "/CHICK.LBM").size(), 8192u);
    EXPECT_EQ(FolderEntries(folder).count("L3.LBM"), 0u);
  }
  {
    // A read-only file in the way of a member: 5.
    std::string folder = MakeShow(ShowMembers());
    WriteFile(folder + "/amb2.com", "keep", 0444);
    RunResult run = Launch(folder, {}, {.NoInput = true});
    EXPECT_EQ(run.Status, 5);
    FailureLine line = ParseFailure(run.Out);
    EXPECT_EQ(line.Error, 5);
    places.insert(line.Place);
    EXPECT_EQ(ReadFileText(folder + "/amb2.com"), "keep");
  }
  {
    // A member missing from the data file: its removal fails with 2 after
    // the programs ran, before the credits; later files stay.
    std::string folder = MakeShow(ShowMembers({"TEXT.PAS"}));
    RunResult run = Launch(folder, {}, {.NoInput = true});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(ReadFileText(folder + "/log.txt"), "eight\nreader\n82\n");
    FailureLine line = ParseFailure(run.Out);
    EXPECT_EQ(line.Error, 2);
    places.insert(line.Place);
    EXPECT_EQ(run.Out, ".[k3] wait..." + FailureText(2, line.Place));
    std::set<std::string> left = FolderEntries(folder);
    for (const char* name : {"CLEAR.COM", "THICK.COM", "NORMAL.COM", "AMB2.COM", "R7.BIN"}) {
      EXPECT_EQ(left.count(name), 1u) << name;
    }
    EXPECT_EQ(left.count("READER.EXE"), 0u);
  }
  EXPECT_EQ(places.size(), 4u);
}

TEST(Launcher, AConsoleThatCannotBeWrittenStopsBeforeTheFirstProgram) {
  // The waiting line goes out before the first program starts; when it
  // cannot, nothing is started and nothing removed.
  std::string folder = MakeShow(ShowMembers());
  RunResult run = Launch(folder, {}, {.NoInput = true, .OutputFile = "/dev/full"});
  EXPECT_EQ(run.Status, 101);
  std::set<std::string> left = FolderEntries(folder);
  EXPECT_EQ(left.count("log.txt"), 0u);
  EXPECT_EQ(left.count("EIGHT.EXE"), 1u);
}

TEST(Launcher, NamesThatDifferInCaseAreOneFile) {
  std::string folder = MakeShow(ShowMembers());
  WriteFile(folder + "/reader.exe", "an older copy");
  WriteFile(folder + "/Chick.Lbm", "an older picture");
  RunResult run = Launch(folder, {}, {.NoInput = true});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(ReadFileText(folder + "/log.txt"), "eight\nreader\n82\n");
  std::set<std::string> left = FolderEntries(folder);
  EXPECT_EQ(left.count("reader.exe") + left.count("READER.EXE"), 0u);
  EXPECT_EQ(left.count("Chick.Lbm"), 0u);
  EXPECT_EQ(left.count("CHICK.LBM"), 1u);
}

TEST(Launcher, ProgramsAreWrittenExecutableAndDataIsNot) {
  std::string folder = MakeShow(ShowMembers());
  RunResult run = Launch(folder, {"x"}, {.NoInput = true});
  EXPECT_EQ(run.Status, 0);
  // The reader listed the folder while it ran; check modes on a second,
  // interrupted copy: the programs must have been executable to run at all.
  EXPECT_EQ(ReadFileText(folder + "/log.txt"), "reader\n");
  std::vector<uint8_t> file = BuildLauncherFile(DATA_FILE_BASE, ShowMembers({"TEXT.PAS"}));
  folder = MakeFolder();
  WriteLauncher(folder + "/tolvreen.exe", file);
  Launch(folder, {"x"}, {.NoInput = true});
  struct stat status;
  ASSERT_EQ(stat((folder + "/CLEAR.COM").c_str(), &status), 0);
  EXPECT_NE(status.st_mode & S_IXUSR, 0u);
  ASSERT_EQ(stat((folder + "/R7.BIN").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH), 0u);
}

TEST(Launcher, RunsFromTheDataFileOfTheOriginalBuild) {
  // The eleven entries at their original offsets and sizes, the 9008 bytes
  // after the header that belong to no entry, members back to back.
  std::vector<TestMember> members = OriginalLayoutMembers([](const std::string& file, int32_t size, int index) {
    if (!IsProgram(file)) return Pattern(static_cast<size_t>(size), static_cast<uint8_t>(index));
    // A script padded to the member's size with a comment.
    std::string script = Script(file.substr(0, file.find('.'))) + "exit 0\n#";
    return TextBytes(script + std::string(static_cast<size_t>(size) - script.size(), '#'));
  });
  std::vector<uint8_t> file = BuildLauncherFile(DATA_FILE_BASE, members);
  // The data file is byte for byte the original's length; behind this
  // build's image it starts at this build's base.
  ASSERT_EQ(file.size() - DATA_FILE_BASE, static_cast<size_t>(OriginalDataFileSize));
  EXPECT_EQ(GetLe32(file.data() + DATA_FILE_BASE + NextOffsetField), OriginalDataFileSize);
  std::string folder = MakeFolder();
  WriteLauncher(folder + "/tolvreen.exe", file);
  RunResult run = Launch(folder, {}, {.NoInput = true});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(ReadFileText(folder + "/log.txt"), "eight\nreader\n82\n");
  std::vector<uint8_t> picture = Pattern(8128, 5);
  EXPECT_EQ(ReadFileText(folder + "/L3.LBM"), std::string(picture.begin(), picture.end()));
}

TEST(Launcher, AFullRunCallsNoAllocator) {
  std::string folder = MakeShow(ShowMembers());
  RunResult run = RunProgram(folder, {VALGRIND, "--trace-children=no", "--log-fd=1", folder + "/tolvreen.exe"},
                             {.NoInput = true, .DeadlineSeconds = 60});
  EXPECT_EQ(run.Status, 0);
  EXPECT_NE(run.Out.find("total heap usage: 0 allocs, 0 frees, 0 bytes allocated"), std::string::npos)
      << run.Out;
  EXPECT_EQ(ReadFileText(folder + "/log.txt"), "eight\nreader\n82\n");
}

}  // namespace
