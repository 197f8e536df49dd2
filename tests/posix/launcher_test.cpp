// The POSIX launcher, run as a process in temporary folders with witness
// programs (shell scripts) that log that they ran and list the folder: the
// shared cases (tests/support/launcher_cases.h) and the POSIX launcher's
// own.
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

#include <chrono>
#include <sstream>
#include <thread>

#include "launcher/base.h"
#include "memberstore/datafile.h"
#include "platform/platform.h"
#include "tests/support/datafile.h"
#include "tests/support/failure.h"
#include "tests/support/files.h"
#include "tests/support/launcher_cases.h"
#include "tests/support/process.h"
#include "tests/support/process_runner.h"
#include "tests/support/show.h"

namespace {

const LauncherRunner& Posix() {
  static const LauncherRunner runner = ProcessRunner({
      .Target = "POSIX",
      .Image = LAUNCHER_IMAGE,
      .Base = ImageDataFileBase,
      .Options = {.DeadlineSeconds = 20},
      .Program = ScriptWitness,
  });
  return runner;
}

LAUNCHER_CASES(PosixLauncher, Posix)

bool IsProgram(const std::string& file) {
  return std::find(ShowPrograms.begin(), ShowPrograms.end(), file) != ShowPrograms.end();
}

std::string Script(const std::string& file) {
  Bytes bytes = ScriptWitness(file, false);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<TestMember> ShowMembers(const std::vector<std::string>& leaveOut = {}) {
  return ShowMembers(Posix(), leaveOut);
}

void WriteLauncher(const std::string& path, const std::vector<TestMember>& members) {
  WriteFile(path, LauncherFile(Posix(), members), 0755);
}

std::string MakeShow(const std::vector<TestMember>& members, const std::string& name = "tolvreen.exe") {
  return MakeShow(Posix(), members, name);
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

TEST(PosixLauncher, AProgramsStatusAndAReadOnlyLauncherFileChangeNothing) {
  struct {
    std::string ReaderEnd;  // appended to the reader's script
    int LauncherMode;
  } cases[] = {
      // A program's exit status changes nothing in the sequence.
      {"exit 3\n", 0755},
      // The launcher only reads its own file.
      {"", 0555},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.ReaderEnd + " " + std::to_string(c.LauncherMode));
    std::vector<TestMember> members = ShowMembers();
    members[0].Bytes = TextBytes(Script("READER.EXE") + c.ReaderEnd);
    std::string folder = MakeShow(members);
    ASSERT_EQ(chmod((folder + "/tolvreen.exe").c_str(), static_cast<mode_t>(c.LauncherMode)), 0);
    // As a plain user, whom the mode binds.
    GiveToPlainUser(folder);
    RunResult run = Launch(folder, {}, {.NoInput = true, .PlainUser = true});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, Waiting + Credits);
    EXPECT_EQ(ReadFileText(folder + "/log.txt"), "eight\nreader\n82\n");
    std::set<std::string> all(ShowOrder.begin(), ShowOrder.end());
    all.insert({"tolvreen.exe", "log.txt", "seen-eight.txt"});
    EXPECT_EQ(Seen(folder, "eight"), all);
    EXPECT_EQ(FolderEntries(folder), Set({"CHICK.LBM", "L3.LBM", "tolvreen.exe", "log.txt", "seen-eight.txt",
                                          "seen-reader.txt", "seen-82.txt"}));
    EXPECT_EQ(ReadFile(folder + "/CHICK.LBM"), MemberBytes(members, "CHICK.LBM"));
  }
}

// What a plain user meets: a folder that takes no new file, and a file in
// the way that it may not write (root passes both permission checks).
TEST(PosixLauncher, AsAPlainUserWhatCannotBeWrittenStopsWith5) {
  for (bool shutFolder : {true, false}) {
    SCOPED_TRACE(shutFolder ? "a folder without write permission" : "a read-only file in the way");
    std::string folder = MakeShow(ShowMembers());
    if (!shutFolder) WriteFile(folder + "/AMB2.COM", "keep", 0444);
    GiveToPlainUser(folder);
    if (shutFolder) {
      ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    }
    RunResult run = Launch(folder, {}, {.NoInput = true, .PlainUser = true});
    EXPECT_EQ(run.Status, ErrorAccessDenied);
    EXPECT_EQ(ParseFailure(run.Out).Error, ErrorAccessDenied) << run.Out;
    std::set<std::string> left = {"tolvreen.exe"};
    if (!shutFolder) left.insert({"READER.EXE", "CLEAR.COM", "AMB2.COM"});
    EXPECT_EQ(FolderEntries(folder), left);
    if (!shutFolder) {
      EXPECT_EQ(ReadFileText(folder + "/AMB2.COM"), "keep");
    }
    chmod(folder.c_str(), 0755);
  }
}

TEST(PosixLauncher, ProgramsStartWithTheSignalActionsOfTheShell) { CheckProgramSignalActions(Posix()); }

TEST(PosixLauncher, TheCommandTailIsTheArgumentsJoinedByBlanks) {
  struct {
    std::vector<std::string> Arguments;
    const char* Ran;
    bool Notice;
  } cases[] = {
      {{""}, "eight\nreader\n82\n", false},  // an empty argument is no argument
      {{"", ""}, "eight\nreader\n82\n", false}, {{"a", "b"}, "reader\n", false},
      {{"", "/(C)"}, "reader\n", true},         {{"/(C)", "x"}, "reader\n", true},
      {{"x", "/(C)"}, "reader\n", false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Arguments));
    std::string folder = MakeShow(ShowMembers());
    RunResult run = Launch(folder, c.Arguments, {.NoInput = true});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, (c.Notice ? NoticeGlyphs : "") + Waiting + Credits);
    EXPECT_EQ(ReadFileText(folder + "/log.txt"), c.Ran);
  }
}
// The state letter of a process's /proc stat ('S' while it waits), or 0
// once it is gone.
char ProcessState(pid_t pid) {
  std::string stat = ReadFileText("/proc/" + std::to_string(pid) + "/stat");
  size_t end = stat.rfind(')');
  return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

TEST(PosixLauncher, TheSwitchWaitsOnANonBlockingInput) {
  // Standard input a pipe that another process made non-blocking, empty
  // while the Notice waits: the launcher waits for the line, or for the end
  // of the input, and then runs the reader.
  for (bool endInput : {false, true}) {
    SCOPED_TRACE(endInput ? "the input ends" : "a line comes");
    std::string folder = MakeShow(ShowMembers());
    int input[2], output[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    ASSERT_EQ(fcntl(input[0], F_SETFL, O_NONBLOCK), 0);
    std::string launcher = folder + "/tolvreen.exe";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (chdir(folder.c_str()) != 0 || dup2(input[0], 0) < 0 || dup2(output[1], 1) < 0) _exit(127);
      execl(launcher.c_str(), launcher.c_str(), "/(C)", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(input[0]);
    close(output[1]);
    // The Notice is out and the launcher sleeps in its wait.
    std::string out;
    char buffer[4096];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (out.size() < NoticeGlyphs.size() && std::chrono::steady_clock::now() < deadline) {
      ssize_t n = read(output[0], buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_EQ(out, NoticeGlyphs);
    while (ProcessState(child) != 'S' && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(ProcessState(child), 'S');
    EXPECT_TRUE(FolderEntries(folder) == Set({"tolvreen.exe"}));
    if (!endInput) EXPECT_EQ(write(input[1], "\n", 1), 1);
    close(input[1]);
    for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;)
      out.append(buffer, static_cast<size_t>(n));
    close(output[0]);
    int status;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_EQ(out, NoticeGlyphs + Waiting + Credits);
    EXPECT_EQ(ReadFileText(folder + "/log.txt"), "reader\n");
  }
}

TEST(PosixLauncher, OnATerminalColoursTheLinesAndClearsBeforeTheCredits) {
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
      // Every colour on black, so that it reads on any background.
      colour = code == "37;40" ? 7 : code == "97;40" ? 15 : code == "39;49" ? 0 : -1;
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
  // The screen is cleared in the terminal's own colours, and the shell gets
  // them back at the end.
  EXPECT_EQ(out.substr(clear - 8, 8), "\x1b[39;49m");
  EXPECT_EQ(out.substr(out.size() - 8), "\x1b[39;49m");
  // Without a terminal type that takes sequences nothing but the text; with
  // NO_COLOR no colour, but the screen is still cleared.
  struct {
    std::vector<std::string> Set;
    std::vector<std::string> Unset;
    bool Clears;
  } plain[] = {{{"TERM=xterm", "NO_COLOR=1"}, {}, true},
               {{"TERM=dumb"}, {}, false},
               {{}, {"TERM"}, false},
               {{"TERM="}, {}, false}};
  for (auto& c : plain) {
    SCOPED_TRACE(testing::PrintToString(c.Set) + testing::PrintToString(c.Unset));
    folder = MakeShow(ShowMembers());
    run = Launch(folder, {}, {.NoInput = true, .Terminal = true, .Environment = c.Set, .Unset = c.Unset});
    EXPECT_EQ(run.Status, 0);
    std::string shown = run.Out;
    size_t at = shown.find("\x1b[2J\x1b[H");
    EXPECT_EQ(at != std::string::npos, c.Clears) << run.Out;
    if (at != std::string::npos) shown.erase(at, 7);
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << run.Out;
    EXPECT_NE(shown.find("no one would help me out"), std::string::npos);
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

TEST(PosixLauncher, TheWaitingLineIsOnTheTerminalBeforeTheFirstMemberIsWritten) {
  std::string folder = MakeShow(ShowMembers());
  EXPECT_EQ(TerminalAtFirstCreate(folder), ".[k3] wait...");
  EXPECT_EQ(FolderEntries(folder), Set({"tolvreen.exe"}));
}
#endif

TEST(PosixLauncher, AConsoleThatCannotBeWrittenStopsWhereItIsWritten) {
  // The waiting line goes out before the first member is written, the
  // Notice before the line is read; when it cannot, nothing is written and
  // nothing started, and the launcher ends with the error, not by a signal.
  struct {
    const char* What;
    std::vector<std::string> Arguments;
    RunOptions Options;
    int Error;
  } cases[] = {
      // A broken pipe is none of the failures the numbers name apart.
      {"a closed pipe", {}, {.NoInput = true, .ClosedOutput = true}, ErrorGeneralFailure},
      // Closed as the launcher starts: a console that cannot take a line
      // (EBADF's number).
      {"closed", {}, {.NoInput = true, .CloseOutput = true}, ErrorInvalidHandle},
      {"closed, with the Notice asked for", {"/(C)"}, {.NoInput = true, .CloseOutput = true}, ErrorInvalidHandle},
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

TEST(PosixLauncher, AUsersFileWhoseNameDiffersOnlyInCaseStaysAsItIs) {
  // Files of the user's beside the members, under their names in another
  // case: a program that logs when it is started, an old picture, a note.
  // The launcher writes, starts and removes its own files beside them and
  // leaves every one of them byte for byte.
  const std::vector<std::string> cases[] = {
      {"text.pas", "READER.exe"},
      {"reader.exe", "Chick.Lbm"},
      {"eight.exe", "Eight.exe", "EIGHT.exe", "chick.lbm", "CHICK.lbm", "r7.bin"},
  };
  for (const std::vector<std::string>& planted : cases) {
    SCOPED_TRACE(testing::PrintToString(planted));
    std::string folder = MakeShow(ShowMembers());
    for (const std::string& name : planted) {
      WriteFile(folder + "/" + name, "#!/bin/sh\necho planted " + name + " >> log.txt\n", 0755);
    }
    RunResult run = Launch(folder, {}, {.NoInput = true});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(ReadFileText(folder + "/log.txt"), "eight\nreader\n82\n");
    std::set<std::string> expected = {"CHICK.LBM",      "L3.LBM",          "tolvreen.exe", "log.txt",
                                      "seen-eight.txt", "seen-reader.txt", "seen-82.txt"};
    expected.insert(planted.begin(), planted.end());
    EXPECT_EQ(FolderEntries(folder), expected);
    for (const std::string& name : planted) {
      EXPECT_EQ(ReadFileText(folder + "/" + name), "#!/bin/sh\necho planted " + name + " >> log.txt\n");
    }
    EXPECT_EQ(ReadFile(folder + "/CHICK.LBM"), MemberBytes(ShowMembers(), "CHICK.LBM"));
  }
}

TEST(PosixLauncher, RunsAsTolvreenExeInCapitalsFromADosDisk) {
  std::string folder = MakeShow(ShowMembers(), "TOLVREEN.EXE");
  RunResult run = Launch(folder, {}, {.NoInput = true}, "TOLVREEN.EXE");
  EXPECT_EQ(run.Status, 0) << run.Out;
  EXPECT_EQ(run.Out, Waiting + Credits);
  EXPECT_EQ(ReadFileText(folder + "/log.txt"), "eight\nreader\n82\n");
  EXPECT_EQ(FolderEntries(folder), Set({"CHICK.LBM", "L3.LBM", "TOLVREEN.EXE", "log.txt", "seen-eight.txt",
                                        "seen-reader.txt", "seen-82.txt"}));
}

// The launcher's own system calls during a show, as strace records them (its
// programs are not followed): no folder is opened and no entry read.
TEST(PosixLauncher, AShowReadsNoFolder) {
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"x"}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    std::string folder = MakeShow(ShowMembers());
    for (int i = 0; i < 50; i++) WriteFile(folder + "/user" + std::to_string(i) + ".txt", "");
    std::string log = MakeFolder() + "/calls";
    std::vector<std::string> argv = {"/usr/bin/strace", "-qq", "-o", log, folder + "/tolvreen.exe"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    RunResult run = RunProgram(folder, argv, {.NoInput = true});
    EXPECT_EQ(run.Status, 0) << run.Out;
    EXPECT_EQ(run.Out, Waiting + Credits);
    std::string calls = ReadFileText(log);
    EXPECT_NE(calls.find("unlink"), std::string::npos) << "strace saw no member removed:\n" << calls;
    for (const char* call : {"getdents", "O_DIRECTORY", "open(\".\"", "openat(AT_FDCWD, \".\""}) {
      EXPECT_EQ(calls.find(call), std::string::npos) << call << " in\n" << calls;
    }
  }
}

// The same record, its order: the launcher file is opened once and closed
// before the first program starts, and each member in a folder that does
// not hold its name is made by one call, its create, without a look first.
TEST(PosixLauncher, AShowOpensItsFileOnceAndMakesEachMemberByOneCall) {
  std::string folder = MakeShow(ShowMembers());
  std::string log = MakeFolder() + "/calls";
  RunResult run =
      RunProgram(folder, {"/usr/bin/strace", "-qq", "-o", log, folder + "/tolvreen.exe"}, {.NoInput = true});
  EXPECT_EQ(run.Status, 0) << run.Out;
  std::vector<std::string> calls = Lines(ReadFileText(log));
  auto starts = [&](size_t i, const std::string& prefix) { return calls[i].rfind(prefix, 0) == 0; };
  size_t open = calls.size(), close = calls.size(), firstStart = calls.size();
  int opens = 0;
  for (size_t i = 0; i < calls.size(); i++) {
    if (starts(i, "open") && calls[i].find("\"tolvreen.exe\"") != std::string::npos) {
      opens++;
      open = i;
    }
    if (open < calls.size() && close == calls.size() &&
        starts(i, "close(" + calls[open].substr(calls[open].rfind(' ') + 1) + ")")) {
      close = i;
    }
    if (firstStart == calls.size() && (starts(i, "clone") || starts(i, "vfork") || starts(i, "fork"))) firstStart = i;
  }
  EXPECT_EQ(opens, 1);
  ASSERT_LT(firstStart, calls.size()) << "strace saw no program started";
  EXPECT_LT(close, firstStart) << "the launcher file is still open when the first program starts";
  for (const std::string& member : ShowOrder) {
    SCOPED_TRACE(member);
    std::vector<std::string> naming;
    for (size_t i = 0; i < firstStart; i++) {
      if (calls[i].find("\"" + member + "\"") != std::string::npos) naming.push_back(calls[i]);
    }
    ASSERT_EQ(naming.size(), 1u) << testing::PrintToString(naming);
    EXPECT_EQ(naming[0].rfind("open", 0), 0u) << naming[0];
    EXPECT_NE(naming[0].find("O_EXCL"), std::string::npos) << naming[0];
  }
}

TEST(PosixLauncher, ProgramsAreWrittenExecutableAndDataIsNot) {
  std::string folder = MakeShow(ShowMembers());
  RunResult run = Launch(folder, {"x"}, {.NoInput = true});
  EXPECT_EQ(run.Status, 0);
  // The reader listed the folder while it ran; check modes on a second,
  // interrupted copy: the programs must have been executable to run at all.
  EXPECT_EQ(ReadFileText(folder + "/log.txt"), "reader\n");
  folder = MakeShow(ShowMembers({"TEXT.PAS"}));
  Launch(folder, {"x"}, {.NoInput = true});
  struct stat status;
  ASSERT_EQ(stat((folder + "/CLEAR.COM").c_str(), &status), 0);
  EXPECT_NE(status.st_mode & S_IXUSR, 0u);
  ASSERT_EQ(stat((folder + "/R7.BIN").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH), 0u);
}

TEST(PosixLauncher, RunsFromTheDataFileOfTheOriginalBuild) {
  // The entries at their original offsets and sizes, the 9008 bytes
  // after the header that belong to no entry, members back to back.
  std::vector<TestMember> members =
      OriginalLayoutMembers([](const std::string& file, int32_t size, int index) {
        if (!IsProgram(file)) return Pattern(static_cast<size_t>(size), static_cast<uint8_t>(index));
        // A script padded to the member's size with a comment.
        std::string script = Script(file.substr(0, file.find('.'))) + "exit 0\n#";
        return TextBytes(script + std::string(static_cast<size_t>(size) - script.size(), '#'));
      });
  std::vector<uint8_t> file = LauncherFile(Posix(), members);
  // The data file is byte for byte the original's length; behind this
  // build's image it starts at this build's base.
  ASSERT_EQ(file.size() - ImageDataFileBase, static_cast<size_t>(OriginalDataFileSize));
  EXPECT_EQ(GetLe32(file.data() + ImageDataFileBase + NextOffsetField), OriginalDataFileSize);
  std::string folder = MakeFolder();
  WriteFile(folder + "/tolvreen.exe", file, 0755);
  RunResult run = Launch(folder, {}, {.NoInput = true});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(ReadFileText(folder + "/log.txt"), "eight\nreader\n82\n");
  std::vector<uint8_t> picture = Pattern(8128, 5);
  EXPECT_EQ(ReadFileText(folder + "/L3.LBM"), std::string(picture.begin(), picture.end()));
}

// valgrind's report goes to a file of its own, and the stop-request
// witness the launcher forks (a process under valgrind too) writes none:
// a report on the output would keep valgrind's copy of that pipe open in
// the witness, which lives until the launcher has been reaped.
TEST(PosixLauncher, AFullRunCallsNoAllocator) {
  std::string folder = MakeShow(ShowMembers());
  std::string report = folder + "/valgrind.txt";
  RunResult run = RunProgram(folder,
                             {VALGRIND, "--trace-children=no", "--child-silent-after-fork=yes",
                              "--log-file=" + report, folder + "/tolvreen.exe"},
                             {.NoInput = true, .DeadlineSeconds = 60});
  EXPECT_FALSE(run.TimedOut);
  EXPECT_EQ(run.Status, 0);
  std::string text = ReadFileText(report);
  EXPECT_NE(text.find("total heap usage: 0 allocs, 0 frees, 0 bytes allocated"), std::string::npos) << text;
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
  WriteLauncher(folder + "/tolvreen.exe", members);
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
TEST(PosixLauncher, RunsHardened) {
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
TEST(PosixLauncher, TheImageAsksForNoWritableCode) {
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
