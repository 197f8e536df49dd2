// The Windows launcher under Wine, headless, in temporary folders, with
// fixture programs that log that they ran and what they found in the folder
// (fixture.cpp). Standard output is a pipe here, so the launcher writes its
// glyphs as UTF-8 and no colour.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "memberstore/datafile.h"
#include "tests/support/datafile.h"
#include "tests/support/failure.h"
#include "tests/support/files.h"
#include "tests/support/launcher_cases.h"
#include "tests/support/process.h"
#include "tests/support/process_runner.h"
#include "tests/support/show.h"
#include "tests/windows/wine.h"

namespace {

// The lines as this target ends them.
std::string CrLf(const std::string& text) { return WithLineEnds(text, "\r\n"); }

std::vector<uint8_t> Fixture(const std::string& name) {
  std::vector<uint8_t> bytes = ReadFile(std::string(WINDOWS_FIXTURES_DIR) + "/" + name);
  if (bytes.empty()) ADD_FAILURE() << "fixture " << name << " is missing";
  return bytes;
}

// The Windows image under Wine: the tail rebuilt from arguments, lines
// ended by CR LF, a full disk as a small file system of its own.
const LauncherRunner& Windows() {
  const char* words =
      "Wine makes the tail from arguments, one blank between them and quotes around one that holds a "
      "blank or a tab";
  static const LauncherRunner runner = ProcessRunner({
      .Target = "Windows",
      .Image = WINDOWS_LAUNCHER_IMAGE,
      .Base = DefaultDataFileBase,
      .Wrapper = {WINE_EXECUTABLE},
      .Options = InPrefix({}),
      .TailAsWords = true,
      .LineEnd = "\r\n",
      .Program = [](const std::string& file,
                    bool readsLine) { return Fixture(readsLine ? "READLINE.EXE" : file); },
      .Disk = ProcessTarget::SmallFileSystem,
      .LeftOut = {{"a blank", words},
                  {"blanks and tabs", words},
                  {"the switch after a blank", words},
                  {"the switch between tabs", words}},
  });
  return runner;
}

LAUNCHER_CASES(WindowsLauncher, Windows)

std::vector<TestMember> ShowMembers() { return ShowMembers(Windows()); }

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()), 0755);
}

std::string MakeShow(const std::vector<TestMember>& members) { return MakeShow(Windows(), members); }

RunResult Wine(const std::string& folder, const std::string& program,
               const std::vector<std::string>& args = {}, RunOptions options = {}) {
  return RunProgram(folder, InWine(folder, program, args), InPrefix(options));
}

RunResult Launch(const std::string& folder, const std::vector<std::string>& args = {},
                 RunOptions options = {}) {
  return Wine(folder, "tolvreen.exe", args, options);
}

std::set<std::string> Set(std::initializer_list<std::string> names) { return names; }

// On a console the Notice's glyphs go out through the console, and the wait
// reads console input up to Enter: nothing goes on until it comes.
TEST(WindowsLauncher, OnAConsoleTheSwitchWaitsForEnter) {
  std::string folder = MakeShow(ShowMembers());
  TerminalRun run;
  StartOnTerminal(&run, folder, InWine(folder, "tolvreen.exe", {"/(C)"}), InPrefix({}));
  ASSERT_TRUE(ReadUntil(&run, "Copy it, share it.", 60)) << run.Out;
  EXPECT_NE(run.Out.find(NoticeFirstLine), std::string::npos) << run.Out;
  EXPECT_FALSE(ReadUntil(&run, "wait", 1)) << "went on without Enter";
  EXPECT_EQ(FolderEntries(folder).count("READER.EXE"), 0u);
  ASSERT_EQ(write(run.Terminal, "\r", 1), 1);
  FinishOnTerminal(&run, 60);
  EXPECT_EQ(run.Status, 0) << run.Out;
  EXPECT_EQ(ReadFileText(folder + "/log.txt"), "reader\n");
}

// Wine puts quotes around an argument that holds a blank, and they count
// as characters of the tail, as DOS counts them: the first run is "/(C).
TEST(WindowsLauncher, AnArgumentWithABlankIsQuoted) {
  std::string folder = MakeShow(ShowMembers());
  RunResult run = Launch(folder, {"/(C) x"}, {.NoInput = true});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, Waiting + CrLf(Credits));
  EXPECT_EQ(ReadFileText(folder + "/log.txt"), "reader\n");
}

TEST(WindowsLauncher, NamesThatDifferInCaseAreOneFile) {
  std::string folder = MakeShow(ShowMembers());
  WriteFile(folder + "/reader.exe", "an older copy");
  WriteFile(folder + "/Chick.Lbm", "an older picture");
  RunResult run = Launch(folder, {}, {.NoInput = true});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(ReadFileText(folder + "/log.txt"), "eight\nreader\n82\n");
  std::set<std::string> left = FolderEntries(folder);
  EXPECT_EQ(left.count("reader.exe") + left.count("READER.EXE"), 0u);
  // The picture takes the name the launcher gives it.
  EXPECT_EQ(left.count("Chick.Lbm"), 0u);
  EXPECT_EQ(left.count("CHICK.LBM"), 1u);
}

// Ctrl-C while the first program runs: Wine turns the interrupt signal into
// the console's Ctrl-C event in every process of the group. The program
// ends; the launcher goes on, removes the files and shows the credits.
TEST(WindowsLauncher, CtrlCEndsTheProgramAndTheShowGoesOn) {
  std::vector<TestMember> members = ShowMembers();
  for (TestMember& m : members) {
    if (m.Name == "EIGHT") m.Bytes = Fixture("WAITING.EXE");
  }
  std::string folder = MakeShow(members);
  RunOptions options = {.NoInput = true};
  // The program logs its start and then waits half a minute; one that was
  // not ended goes on to list the folder (seen-eight.txt).
  options.WhileRunning = [&](pid_t group) {
    EXPECT_TRUE(WaitUntil([&] { return !ReadFileText(folder + "/log.txt").empty(); }, 45))
        << "the program never ran";
    kill(-group, SIGINT);
  };
  RunResult run = Launch(folder, {}, options);
  EXPECT_FALSE(run.TimedOut);
  EXPECT_EQ(run.Status, 0) << run.Out;
  EXPECT_EQ(ReadFileText(folder + "/log.txt"), "eight\nreader\n82\n");
  EXPECT_EQ(FolderEntries(folder).count("seen-eight.txt"), 0u);
  EXPECT_EQ(run.Out, Waiting + CrLf(Credits));
}

// The text of console output as Wine's console draws it on a terminal:
// its escape sequences and carriage returns gone, the colour changes kept
// as "<15>", "<on 8>" and "<7>" (white; a dark grey background; the
// console's own light grey, which Wine draws as the terminal's own
// colours).
std::string ConsoleText(const std::string& output) {
  static const std::regex sequence("\x1b\\[([0-9;?]*)([A-Za-z])");
  std::string text;
  auto at = output.cbegin();
  for (std::sregex_iterator it(output.begin(), output.end(), sequence), end; it != end; ++it) {
    text.append(at, (*it)[0].first);
    at = (*it)[0].second;
    if ((*it)[2] == "m")
      text += (*it)[1] == "97" ? "<15>" : (*it)[1] == "100" ? "<on 8>" : (*it)[1] == "" ? "<7>" : "<?>";
  }
  text.append(at, output.cend());
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// Standard output on a terminal: Wine gives the launcher a console, where it
// writes glyphs and colours through the console functions, clears the
// buffer before the credits and gives the colours back at the end. White
// is drawn on an explicit dark background, which Wine writes out (not on
// background 0, which it draws as the terminal's own: white on a light
// terminal would vanish). The console's command interpreter starts it and
// then writes a word of its own, which shows the colour the launcher left.
TEST(WindowsLauncher, OnAConsoleTheColoursAreTheConsolesAndComeBack) {
  std::string folder = MakeShow(ShowMembers());
  RunResult run = RunProgram(folder, {WINE_EXECUTABLE, "cmd", "/c", ".\\tolvreen.exe & echo after"},
                              InPrefix({.NoInput = true, .Terminal = true}));
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(ReadFileText(folder + "/log.txt"), "eight\nreader\n82\n");
  std::string text = ConsoleText(run.Out);
  const std::string waiting = "<15><on 8>.<7>[<15><on 8>k3<7>] wait<15><on 8>...";
  EXPECT_EQ(text.substr(0, waiting.size()), waiting) << text;
  // The last full stop of the credits is white; then the colour is the
  // console's again.
  const std::string last =
      "<7>] thanks<15><on 8> <7>for<15><on 8> <7>reading<15><on 8>.. <7>now<15><on 8> <7>go<15><on 8> "
      "<7>make<15><on 8> <7>an<15><on 8> <7>issue<15><on 8> <7>of<15><on 8> <7>your<15><on 8> <7>own<15><on 8>."
      "<7>after";
  EXPECT_NE(text.find(last), std::string::npos) << text;
  // Between the waiting line and the credits the console's lines are
  // erased: Wine draws the filled buffer so.
  size_t wait = run.Out.find("wait");
  size_t credits = run.Out.find("vorne");
  ASSERT_NE(credits, std::string::npos) << text;
  EXPECT_NE(run.Out.substr(wait, credits - wait).find("\x1b[K"), std::string::npos);
}

// A member's name held open elsewhere without sharing: the launcher cannot
// replace the file and stops with 5; the file and the members written
// before it stay.
TEST(WindowsLauncher, AMemberHeldOpenWithoutSharingStopsWith5) {
  std::string folder = MakeShow(ShowMembers());
  WriteBytes(folder + "/HOLD.EXE", Fixture("HOLD.EXE"));
  RunResult holder;
  std::thread hold([&] { holder = Wine(folder, "HOLD.EXE", {}, {.NoInput = true}); });
  bool held = WaitUntil([&] { return ReadFileText(folder + "/held.txt") == "held\n"; }, 60);
  EXPECT_TRUE(held) << "the holder did not open the file";
  if (held) {
    RunResult run = Launch(folder, {"x"}, {.NoInput = true});
    EXPECT_EQ(run.Status, 5) << run.Out;
    EXPECT_EQ(ParseFailure(run.Out).Error, 5) << run.Out;
    EXPECT_EQ(FolderEntries(folder),
              Set({"tolvreen.exe", "HOLD.EXE", "held.txt", "READER.EXE", "CLEAR.COM", "AMB2.COM"}));
  }
  WriteFile(folder + "/release.txt", "");
  hold.join();
  EXPECT_EQ(holder.Status, 0);
}

// The Notice's wait on a pipe in its non-blocking mode (NOWAIT.EXE starts the
// launcher on one): it still waits a second later, and goes on with the line.
TEST(WindowsLauncher, TheSwitchWaitsOnANonBlockingPipe) {
  std::string folder = MakeShow(ShowMembers());
  WriteBytes(folder + "/NOWAIT.EXE", Fixture("NOWAIT.EXE"));
  RunResult run = Wine(folder, "NOWAIT.EXE", {}, {.NoInput = true});
  EXPECT_EQ(run.Status, 0) << run.Out;
  EXPECT_EQ(ReadFileText(folder + "/nowait.txt"), "waited\n");
  EXPECT_EQ(ReadFileText(folder + "/log.txt"), "reader\n");
  EXPECT_TRUE(run.Out.find(CrLf(Waiting + Credits)) != std::string::npos) << run.Out;
}

// A folder in the way is refused and left as it was.
TEST(WindowsLauncher, AFolderInTheWayOfAMemberIsRefused) {
  std::string folder = MakeShow(ShowMembers());
  ASSERT_EQ(mkdir((folder + "/R7.BIN").c_str(), 0755), 0);
  WriteFile(folder + "/R7.BIN/inside", "kept");
  RunResult run = Launch(folder, {"x"}, {.NoInput = true});
  EXPECT_EQ(run.Status, 5);
  EXPECT_EQ(ParseFailure(run.Out).Error, 5);
  EXPECT_EQ(ReadFileText(folder + "/R7.BIN/inside"), "kept");
  EXPECT_EQ(FolderEntries(folder).count("log.txt"), 0u);
}

// Unix links under the member names, as Wine shows them: a link to a file
// looks like the file itself, one to a folder like the folder, a dangling
// one like no file at all. A member that is written takes the link's
// place; what a link points to stays as it was in every case, and a link
// that stands for a folder stops the launcher with 5 before anything of it
// is touched. A member left out of the data file was not written, so its
// name is not there whatever stands under it: its removal fails with 2
// and the link stays.
TEST(WindowsLauncher, ALinkIsReplacedOrRemovedItselfNeverWhatItPointsTo) {
  enum Kind { ToAFile, ToAFolder, Dangling };
  struct {
    const char* What;
    Kind Link;
    bool OnlyRemoved;
    int Status;
    bool LinkStays;
  } cases[] = {
      {"written over a link to a file", ToAFile, false, 0, false},
      {"written over a link to a folder", ToAFolder, false, 5, true},
      {"written over a dangling link", Dangling, false, 0, false},
      {"removed: a link to a file", ToAFile, true, 2, true},
      {"removed: a link to a folder", ToAFolder, true, 2, true},
      {"removed: a dangling link", Dangling, true, 2, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::string folder =
        MakeShow(c.OnlyRemoved ? ShowMembers(Windows(), {"TEXT.PAS"}) : ShowMembers());
    std::string outside = MakeFolder(), victim = outside + "/victim";
    if (c.Link == ToAFile) WriteFile(victim, "the user's own file\n");
    if (c.Link == ToAFolder) {
      ASSERT_EQ(mkdir(victim.c_str(), 0755), 0);
      WriteFile(victim + "/inside", "kept");
    }
    ASSERT_EQ(symlink(victim.c_str(), (folder + "/TEXT.PAS").c_str()), 0);
    RunResult run = Launch(folder, {"x"}, {.NoInput = true});
    EXPECT_EQ(run.Status, c.Status) << run.Out;
    struct stat status;
    if (c.Link == ToAFile) EXPECT_EQ(ReadFileText(victim), "the user's own file\n");
    if (c.Link == ToAFolder) EXPECT_EQ(ReadFileText(victim + "/inside"), "kept");
    if (c.Link == Dangling) EXPECT_NE(lstat(victim.c_str(), &status), 0) << "the link's target came into being";
    bool stands = lstat((folder + "/TEXT.PAS").c_str(), &status) == 0;
    EXPECT_EQ(stands, c.LinkStays);
    if (stands) EXPECT_TRUE(S_ISLNK(status.st_mode));
    // No file of the launcher's own is left behind.
    for (const std::string& name : FolderEntries(folder)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  }
}

// The image as Windows' loader reads it: a PE32+ file whose headers are
// read here with explicit little-endian reads at the format's offsets.
uint32_t Le(const std::vector<uint8_t>& bytes, size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; i--) value = value << 8 | (at + i < bytes.size() ? bytes[at + i] : 0);
  return value;
}

// The hardening the loader is asked for, and the one library imported.
TEST(WindowsImage, IsRelocatableNotExecutableAsDataAndImportsKernel32Alone) {
  std::vector<uint8_t> image = ReadFile(WINDOWS_LAUNCHER_IMAGE);
  ASSERT_GT(image.size(), 0x200u);
  size_t pe = Le(image, 0x3C, 4);
  ASSERT_EQ(Le(image, pe, 4), 0x4550u);      // "PE\0\0"
  EXPECT_EQ(Le(image, pe + 4, 2), 0x8664u);  // x86-64
  size_t sections = Le(image, pe + 6, 2);
  size_t optional = pe + 24;
  size_t sectionTable = optional + Le(image, pe + 20, 2);
  EXPECT_EQ(Le(image, pe + 22, 2) & 0x0001, 0u) << "relocations stripped";
  ASSERT_EQ(Le(image, optional, 2), 0x20Bu);  // PE32+
  uint32_t dll = Le(image, optional + 70, 2);
  EXPECT_NE(dll & 0x0020, 0u) << "high-entropy addresses";
  EXPECT_NE(dll & 0x0040, 0u) << "ASLR (dynamic base)";
  EXPECT_NE(dll & 0x0100, 0u) << "DEP (NX compatible)";
  EXPECT_EQ(Le(image, optional + 68, 2), 3u) << "a console program";
  EXPECT_GT(Le(image, optional + 112 + 5 * 8 + 4, 4), 0u) << "no base relocations";

  // No section both writable and executable; RVAs to file offsets.
  auto offset = [&](uint32_t rva) -> size_t {
    for (size_t i = 0; i < sections; i++) {
      size_t header = sectionTable + i * 40;
      uint32_t address = Le(image, header + 12, 4), size = Le(image, header + 16, 4);
      if (rva >= address && rva < address + size) return Le(image, header + 20, 4) + (rva - address);
    }
    return image.size();
  };
  for (size_t i = 0; i < sections; i++) {
    uint32_t flags = Le(image, sectionTable + i * 40 + 36, 4);
    EXPECT_FALSE((flags & 0x20000000) && (flags & 0x80000000))
        << "section " << i << " writable and executable";
  }
  std::set<std::string> libraries;
  for (size_t at = offset(Le(image, optional + 112 + 8, 4)); Le(image, at + 12, 4) != 0; at += 20) {
    std::string name;
    for (size_t c = offset(Le(image, at + 12, 4)); c < image.size() && image[c] != 0; c++) {
      name += static_cast<char>(toupper(image[c]));
    }
    libraries.insert(name);
  }
  EXPECT_EQ(libraries, Set({"KERNEL32.DLL"}));
}

// What the POSIX build of the programs writes to a pipe, in the
// order the show runs them.
std::string PosixPlainText() {
  std::string text;
  for (const char* program : {"./EIGHT.EXE", "./READER.EXE", "./82.EXE"}) {
    RunResult run = RunProgram(SHOW_MEMBERS_DIR, {program}, {.NoInput = true});
    EXPECT_EQ(run.Status, 0) << program;
    text += run.Out;
  }
  return text;
}

// The show the build packs runs unattended (input not a console) and
// leaves the two pictures; with its output a pipe, the programs write the
// same plain text as their POSIX builds (each picture's description, the
// reader's whole text), with this target's line ends.
TEST(WindowsShow, RunsUnattendedAndLeavesThePictures) {
  std::string folder = MakeFolder();
  WriteBytes(folder + "/tolvreen.exe", ReadFile(WINDOWS_SHOW));
  RunResult run = Launch(folder, {}, {.NoInput = true});
  EXPECT_FALSE(run.TimedOut);
  EXPECT_EQ(run.Status, 0) << run.Out;
  EXPECT_EQ(FolderEntries(folder), Set({"tolvreen.exe", "CHICK.LBM", "L3.LBM"}));
  const std::string credits = CrLf(Credits);
  ASSERT_GE(run.Out.size(), credits.size());
  EXPECT_EQ(run.Out.substr(run.Out.size() - credits.size()), credits);
  EXPECT_EQ(run.Out.substr(0, Waiting.size()), Waiting);
  std::string programs = CrLf(PosixPlainText());
  EXPECT_GT(programs.size(), 10000u);
  EXPECT_EQ(run.Out, Waiting + programs + credits);
}

// What Windows refuses, as the launcher meets it through its own calls,
// and the number each refusal stops it with: Windows' codes mapped to the
// program's numbers, end to end. A holder (a fixture) keeps a file open
// while the launcher runs; where it holds the launcher file, the launcher
// runs as a copy of itself (Wine cannot start a program whose file is held
// so) and reads "tolvreen.exe", its data file's fixed name. A full disk
// stops it with 101 among the shared cases.
TEST(WindowsLauncher, EachRefusalOfWindowsStopsWithItsNumber) {
  struct {
    const char* What;
    std::function<void(const std::string& folder)> Plant;
    const char* Holder;
    bool RunsACopy;
    int Error;
  } cases[] = {
      // Refused by the file layer itself, before Windows is asked.
      {"a read-only file in a member's place",
       [](const std::string& folder) { WriteFile(folder + "/AMB2.COM", "older", 0444); }, nullptr, false, 5},
      // Open elsewhere for writing, and the launcher shares only reading.
      {"the launcher file open for writing elsewhere", nullptr, "WRITER.EXE", true, 5},
      // A link to itself: Windows cannot resolve the name.
      {"links round in a loop in the launcher file's place",
       [](const std::string& folder) {
         ASSERT_EQ(unlink((folder + "/tolvreen.exe").c_str()), 0);
         ASSERT_EQ(symlink("tolvreen.exe", (folder + "/tolvreen.exe").c_str()), 0);
       },
       nullptr, true, 3},
      // A device is no file on a disk, though Windows opens it.
      {"a device in the launcher file's place",
       [](const std::string& folder) {
         ASSERT_EQ(unlink((folder + "/tolvreen.exe").c_str()), 0);
         ASSERT_EQ(symlink("/dev/zero", (folder + "/tolvreen.exe").c_str()), 0);
       },
       nullptr, true, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::string folder = MakeShow(ShowMembers());
    if (c.RunsACopy) WriteBytes(folder + "/COPY.EXE", ReadFile(folder + "/tolvreen.exe"));
    if (c.Plant) c.Plant(folder);
    RunResult holder;
    std::thread hold;
    bool held = true;
    if (c.Holder) {
      WriteBytes(folder + "/" + c.Holder, Fixture(c.Holder));
      hold = std::thread([&] { holder = Wine(folder, c.Holder, {}, {.NoInput = true}); });
      held = WaitUntil([&] { return ReadFileText(folder + "/held.txt") == "held\n"; }, 60);
      EXPECT_TRUE(held) << "the holder did not open the file";
    }
    if (held) {
      RunResult run = Wine(folder, c.RunsACopy ? "COPY.EXE" : "tolvreen.exe", {"x"}, {.NoInput = true});
      EXPECT_EQ(run.Status, c.Error) << run.Out;
      EXPECT_EQ(ParseFailure(run.Out).Error, c.Error) << run.Out;
      EXPECT_EQ(FolderEntries(folder).count("log.txt"), 0u);
    }
    if (c.Holder) {
      WriteFile(folder + "/release.txt", "");
      hold.join();
      EXPECT_EQ(holder.Status, 0);
    }
  }
}

}  // namespace
