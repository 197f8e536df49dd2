// The real launcher, run in temporary folders with fixture programs that
// log that they ran and what they found in the folder.
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "memberstore/datafile.h"
#include "platform/platform.h"
#include "platform/posix/posix.h"
#include "tests/support/datafile.h"
#include "tests/support/failure.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/show.h"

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
  for (TestMember& m : SmallShowMembers(
           [](const std::string& file) { return Script(file.substr(0, file.find('.'))); }, 3000)) {
    if (std::find(leaveOut.begin(), leaveOut.end(), m.Name + "." + m.Ext) == leaveOut.end())
      members.push_back(m);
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

RunResult Launch(const std::string& folder, std::vector<std::string> args = {},
                 const RunOptions& options = {}, const std::string& name = "tolvreen.exe") {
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
  struct {
    std::vector<std::string> Arguments;
    std::string ReaderEnd;  // appended to the reader's script
    int LauncherMode;
  } cases[] = {
      {{}, "", 0755},
      {{""}, "", 0755},
      {{" "}, "", 0755},
      // A program's exit status changes nothing in the sequence.
      {{}, "exit 3\n", 0755},
      // The launcher only reads its own file.
      {{}, "", 0555},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Arguments) + " " + c.ReaderEnd + " " +
                 std::to_string(c.LauncherMode));
    std::vector<TestMember> members = ShowMembers();
    members[0].Bytes = TextBytes(Script("READER") + c.ReaderEnd);
    std::string folder = MakeShow(members);
    ASSERT_EQ(chmod((folder + "/tolvreen.exe").c_str(), static_cast<mode_t>(c.LauncherMode)), 0);
    RunResult run = Launch(folder, c.Arguments, {.NoInput = true});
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

// The lines SigBlk, SigIgn and SigCgt of a /proc status, for signals 1 to
// 31 only: the C library's spawn leaves its own signals (32, 33) ignored in
// every program it starts.
std::string ClassicSignals(const std::string& status) {
  std::istringstream in(status);
  std::string result;
  for (std::string line; std::getline(in, line);) {
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    unsigned long long bits = std::stoull(line.substr(tab + 1), nullptr, 16) & 0x7FFFFFFFull;
    result += line.substr(0, tab) + " " + std::to_string(bits) + "\n";
  }
  return result;
}

TEST(Launcher, ProgramsStartWithTheSignalActionsOfTheShell) {
  // The launcher ignores SIGPIPE and SIGXFSZ for itself, and SIGINT and
  // SIGQUIT while a program runs, and catches SIGTERM and SIGHUP: none of
  // it reaches the program, which finds what it finds started directly.
  // The probe reads the status of the process the shell becomes by exec:
  // what it inherited, not the shell's own mask while it waits.
  const std::string probe = "#!/bin/sh\nexec grep -E '^Sig(Ign|Cgt|Blk)' /proc/self/status > signals.txt\n";
  std::string direct = MakeFolder();
  WriteFile(direct + "/probe.sh", probe, 0755);
  ASSERT_EQ(RunProgram(direct, {direct + "/probe.sh"}, {.NoInput = true}).Status, 0);
  std::vector<TestMember> members = ShowMembers();
  members[0].Bytes = TextBytes(probe);
  std::string folder = MakeShow(members);
  RunResult run = Launch(folder, {"x"}, {.NoInput = true});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(ClassicSignals(ReadFileText(direct + "/signals.txt")).size() > 0, true);
  EXPECT_EQ(ClassicSignals(ReadFileText(folder + "/signals.txt")),
            ClassicSignals(ReadFileText(direct + "/signals.txt")));
}

TEST(Launcher, AnyArgumentRunsTheReaderAlone) {
  for (std::vector<std::string> args : {std::vector<std::string>{"x"}, {"a", "b"}, {"/(c)"}, {"-"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    std::string folder = MakeShow(ShowMembers());
    RunResult run = Launch(folder, args, {.NoInput = true});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, std::string(".[k3] wait...") + Credits);
    EXPECT_EQ(ReadFileText(folder + "/log.txt"), "reader\n");
    EXPECT_EQ(Seen(folder, "reader"),
              Set({"READER.EXE", "CLEAR.COM", "AMB2.COM", "NORMAL.COM", "THICK.COM", "TEXT.PAS", "R7.BIN",
                   "tolvreen.exe", "log.txt", "seen-reader.txt"}));
    EXPECT_EQ(FolderEntries(folder), Set({"tolvreen.exe", "log.txt", "seen-reader.txt"}));
  }
}

TEST(Launcher, TheSwitchShowsTheNoticeAndWaitsForALine) {
  // The Notice's bytes as code page 437 glyphs: ESC and 26 as arrows, 0xE1
  // as sharp s; CR and LF act.
  const std::string notice =
      "\u2190[2JFerrolith V0.00\u00df\r\nKordwain All-In-1 member store for disk issues.\r\nCopy it, share "
      "it.\r\n"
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
      {{"/(C) x"}, true},    // the first run of the tail is "/(C)"
      {{"", "/(C)"}, true},  // an empty argument is no argument
      {{"\t/(C)\t"}, true}, {{"x", "/(C)"}, false}, {{"/(C)x"}, false},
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
  WriteLauncher(folder + "/tolvreen.exe", BuildLauncherFile(DATA_FILE_BASE, [] {
                  std::vector<TestMember> members = ShowMembers();
                  members[0].Bytes =
                      TextBytes("#!/bin/sh\nread line; echo \"reader got $line\" >> log.txt\n");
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
  RunResult run = Launch(folder, {}, {.NoInput = true, .Terminal = true, .Environment = {"TERM=xterm"}});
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
    char expected = column == 0                                    ? 'W'
                    : column == 1                                  ? 'g'
                    : column <= 3                                  ? 'W'
                    : column <= 5                                  ? 'g'
                    : isalnum(static_cast<unsigned char>(text[i])) ? 'g'
                                                                   : 'W';
    EXPECT_EQ(colours[i], expected) << "at " << i << " '" << text[i] << "'";
  }
  // The shell gets its default colour back.
  EXPECT_EQ(out.substr(out.size() - 5), "\x1b[39m");
  // Without a terminal type that takes sequences, or with NO_COLOR, nothing
  // but the text.
  struct {
    std::vector<std::string> Set;
    std::vector<std::string> Unset;
  } plain[] = {{{"TERM=xterm", "NO_COLOR=1"}, {}}, {{"TERM=dumb"}, {}}, {{}, {"TERM"}}, {{"TERM="}, {}}};
  for (auto& c : plain) {
    SCOPED_TRACE(testing::PrintToString(c.Set) + testing::PrintToString(c.Unset));
    folder = MakeShow(ShowMembers());
    run = Launch(folder, {}, {.NoInput = true, .Terminal = true, .Environment = c.Set, .Unset = c.Unset});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out.find('\x1b'), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("no one would help me out"), std::string::npos);
  }
}

#if defined(__x86_64__)
// Runs the launcher on a pseudo-terminal under ptrace and holds it at its
// first system call that creates a file; returns what the terminal had
// received by then (waiting up to a second for it, the launcher held).
std::string TerminalAtFirstCreate(const std::string& folder) {
  int master;
  struct winsize size = {25, 80, 0, 0};
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("TERM", "dumb", 1);
    execl((folder + "/tolvreen.exe").c_str(), "tolvreen.exe", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string seen;
  int status;
  waitpid(child, &status, 0);  // stopped at the exec
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  bool entry = true;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, child, nullptr, nullptr) != 0) break;
    if (waitpid(child, &status, 0) < 0 || !WIFSTOPPED(status)) break;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) continue;
    if (entry) {
      user_regs_struct regs;
      ptrace(PTRACE_GETREGS, child, nullptr, &regs);
      bool creates = (regs.orig_rax == SYS_openat && (regs.rdx & O_CREAT)) ||
                     (regs.orig_rax == SYS_open && (regs.rsi & O_CREAT)) || regs.orig_rax == SYS_creat;
      if (creates) {
        for (int i = 0; i < 100 && seen.find("wait...") == std::string::npos; i++) {
          pollfd fd = {master, POLLIN, 0};
          if (poll(&fd, 1, 10) > 0) {
            char buffer[256];
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) seen.append(buffer, static_cast<size_t>(n));
          }
        }
        break;
      }
    }
    entry = !entry;
  }
  kill(child, SIGKILL);
  ptrace(PTRACE_DETACH, child, nullptr, nullptr);
  waitpid(child, &status, 0);
  close(master);
  return seen;
}

TEST(Launcher, TheWaitingLineIsOnTheTerminalBeforeTheFirstMemberIsWritten) {
  std::string folder = MakeShow(ShowMembers());
  EXPECT_EQ(TerminalAtFirstCreate(folder), ".[k3] wait...");
  EXPECT_EQ(FolderEntries(folder), Set({"tolvreen.exe"}));
}
#endif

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
  struct {
    const char* Missing;
    const char* Ran;
    std::vector<std::string> Left;  // what stays of the files the launcher wrote
  } missing[] = {
      // Its removal fails with 2 after the programs ran, before the credits;
      // later files stay.
      {"TEXT.PAS",
       "eight\nreader\n82\n",
       {"CHICK.LBM", "L3.LBM", "CLEAR.COM", "THICK.COM", "NORMAL.COM", "AMB2.COM", "R7.BIN"}},
      // A program that cannot be started: the others run, then its removal,
      // the first, fails.
      {"EIGHT.EXE",
       "reader\n82\n",
       {"READER.EXE", "82.EXE", "R7.BIN", "CHICK.LBM", "L3.LBM", "CLEAR.COM", "THICK.COM", "AMB2.COM",
        "NORMAL.COM", "TEXT.PAS"}},
  };
  std::set<std::string> removalPlaces;
  for (auto& m : missing) {
    SCOPED_TRACE(m.Missing);
    std::string folder = MakeShow(ShowMembers({m.Missing}));
    RunResult run = Launch(folder, {}, {.NoInput = true});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(ReadFileText(folder + "/log.txt"), m.Ran);
    FailureLine line = ParseFailure(run.Out);
    EXPECT_EQ(line.Error, 2);
    places.insert(line.Place);
    removalPlaces.insert(line.Place);
    EXPECT_EQ(run.Out, ".[k3] wait..." + FailureText(2, line.Place));
    std::set<std::string> left;
    for (const std::string& name : FolderEntries(folder)) {
      if (std::find(ShowOrder.begin(), ShowOrder.end(), name) != ShowOrder.end()) left.insert(name);
    }
    EXPECT_EQ(left, std::set<std::string>(m.Left.begin(), m.Left.end()));
  }
  // Both stop at the same check: the removal.
  EXPECT_EQ(removalPlaces.size(), 1u);
  EXPECT_EQ(places.size(), 4u);
}

TEST(Launcher, AConsoleThatCannotBeWrittenStopsWhereItIsWritten) {
  // The waiting line goes out before the first member is written, the
  // Notice before the line is read; when it cannot, nothing is written and
  // nothing started, and the launcher ends with the error, not by a signal.
  struct {
    const char* What;
    std::vector<std::string> Arguments;
    RunOptions Options;
    int Error;
  } cases[] = {
      {"a full device", {}, {.NoInput = true, .OutputFile = "/dev/full"}, ErrorWriteShort},
      {"a closed pipe", {}, {.NoInput = true, .ClosedOutput = true}, ErrorFromErrno(EPIPE)},
      {"the Notice on a full device",
       {"/(C)"},
       {.NoInput = true, .OutputFile = "/dev/full"},
       ErrorWriteShort},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::string folder = MakeShow(ShowMembers());
    RunResult run = Launch(folder, c.Arguments, c.Options);
    EXPECT_EQ(run.Status, c.Error) << "128 + N: ended by signal N";
    EXPECT_EQ(FolderEntries(folder), Set({"tolvreen.exe"}));
  }
}

TEST(Launcher, NamesThatDifferInCaseAreOneFile) {
  // Files planted under case variants of member names: a program that logs
  // when it is started, or an old picture. The one variant of a name is
  // replaced; where the exact name stands too, or several variants and
  // none exact, the launcher writes its own file, and what it did not write
  // is neither started nor removed.
  struct {
    std::vector<std::string> Planted;
    std::vector<std::string> Stay;  // planted files left as they were
  } cases[] = {
      {{"reader.exe", "Chick.Lbm"}, {}},
      {{"reader.EXE"}, {}},
      {{"READER.EXE", "reader.exe"}, {"reader.exe"}},
      {{"reader.exe", "Reader.exe"}, {"reader.exe", "Reader.exe"}},
      {{"eight.exe", "Eight.exe", "EIGHT.exe", "chick.lbm", "CHICK.lbm"},
       {"eight.exe", "Eight.exe", "EIGHT.exe", "chick.lbm", "CHICK.lbm"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Planted));
    std::string folder = MakeShow(ShowMembers());
    for (const std::string& name : c.Planted) {
      WriteFile(folder + "/" + name, "#!/bin/sh\necho planted " + name + " >> log.txt\n", 0755);
    }
    RunResult run = Launch(folder, {}, {.NoInput = true});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(ReadFileText(folder + "/log.txt"), "eight\nreader\n82\n");
    std::set<std::string> expected = {"CHICK.LBM",      "L3.LBM",          "tolvreen.exe", "log.txt",
                                      "seen-eight.txt", "seen-reader.txt", "seen-82.txt"};
    expected.insert(c.Stay.begin(), c.Stay.end());
    EXPECT_EQ(FolderEntries(folder), expected);
    for (const std::string& name : c.Stay) {
      EXPECT_EQ(ReadFileText(folder + "/" + name), "#!/bin/sh\necho planted " + name + " >> log.txt\n");
    }
    EXPECT_EQ(ReadFile(folder + "/CHICK.LBM"), MemberBytes(ShowMembers(), "CHICK.LBM"));
  }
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
  std::vector<TestMember> members =
      OriginalLayoutMembers([](const std::string& file, int32_t size, int index) {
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
  RunResult run =
      RunProgram(folder, {VALGRIND, "--trace-children=no", "--log-fd=1", folder + "/tolvreen.exe"},
                 {.NoInput = true, .DeadlineSeconds = 60});
  EXPECT_EQ(run.Status, 0);
  EXPECT_NE(run.Out.find("total heap usage: 0 allocs, 0 frees, 0 bytes allocated"), std::string::npos)
      << run.Out;
  EXPECT_EQ(ReadFileText(folder + "/log.txt"), "eight\nreader\n82\n");
}

// The launcher's memory as a program it started sees it, in /proc.
struct Mapping {
  uint64_t Start;
  std::string Modes;  // "r-xp" and the like
  std::string Name;
};

std::vector<Mapping> LauncherMappings(const std::string& folder) {
  std::vector<TestMember> members = ShowMembers({"EIGHT.EXE"});
  std::string script = "#!/bin/sh\ncat /proc/$PPID/maps > maps.txt\n";
  members.push_back(MemberOfFile("EIGHT.EXE", std::vector<uint8_t>(script.begin(), script.end())));
  WriteLauncher(folder + "/tolvreen.exe", BuildLauncherFile(DATA_FILE_BASE, members));
  EXPECT_EQ(Launch(folder, {}, {.NoInput = true}).Status, 0);
  std::vector<Mapping> mappings;
  std::stringstream maps(ReadFileText(folder + "/maps.txt"));
  for (std::string line; std::getline(maps, line);) {
    std::stringstream fields(line);
    std::string range, modes, offset, device, inode, name;
    fields >> range >> modes >> offset >> device >> inode >> name;
    mappings.push_back({std::stoull(range, nullptr, 16), modes, name});
  }
  return mappings;
}

// Hardened as a program of the C library is: loaded at a random base, no
// memory both writable and executable, the stack not executable, and the
// relocated constants read-only while it runs.
TEST(Launcher, RunsHardened) {
  std::vector<uint64_t> bases;
  for (int run = 0; run < 2; run++) {
    std::string folder = MakeFolder();
    std::vector<Mapping> mappings = LauncherMappings(folder);
    std::string image = folder + "/tolvreen.exe";
    bool readOnly = false, executable = false;
    uint64_t base = 0;
    for (const Mapping& m : mappings) {
      SCOPED_TRACE(m.Modes + " " + m.Name);
      EXPECT_FALSE(m.Modes[1] == 'w' && m.Modes[2] == 'x');
      if (m.Name == "[stack]") {
        EXPECT_EQ(m.Modes[2], '-');
      }
      if (m.Name != image) continue;
      if (base == 0) base = m.Start;
      readOnly = readOnly || m.Modes.substr(0, 3) == "r--";
      executable = executable || m.Modes[2] == 'x';
    }
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(executable);
    EXPECT_NE(base, 0u);
    bases.push_back(base);
  }
  EXPECT_NE(bases[0], bases[1]);
}

// The same seen in the image's program headers: a position-independent
// executable whose segments are never writable and executable at once, with
// a stack that is not executable.
TEST(Launcher, TheImageAsksForNoWritableCode) {
  std::vector<uint8_t> image = ReadFile(LAUNCHER_IMAGE);
  ASSERT_GE(image.size(), sizeof(Elf64_Ehdr));
  Elf64_Ehdr header;
  memcpy(&header, image.data(), sizeof header);
  EXPECT_EQ(header.e_type, ET_DYN);
  bool stack = false;
  for (int i = 0; i < header.e_phnum; i++) {
    Elf64_Phdr segment;
    ASSERT_LE(header.e_phoff + (i + 1) * sizeof segment, image.size());
    memcpy(&segment, image.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    EXPECT_FALSE((segment.p_flags & PF_W) && (segment.p_flags & PF_X)) << "segment " << i;
    if (segment.p_type == PT_GNU_STACK) {
      stack = true;
      EXPECT_EQ(segment.p_flags & PF_X, 0u);
    }
  }
  EXPECT_TRUE(stack);
}

}  // namespace
