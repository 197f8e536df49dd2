// The DOS launcher in DOSBox, with witness programs that log their starts
// to standard output and dump the screen: the shared cases (tests/support/
// launcher_cases.h), and DOS's own: the screen cell by cell, the notice at
// the keyboard, a real FAT floppy, the exact layout and the show.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "memberstore/datafile.h"
#include "tests/support/datafile.h"
#include "tests/support/dosbox.h"
#include "tests/support/failure.h"
#include "tests/support/files.h"
#include "tests/support/launcher_cases.h"
#include "tests/support/process.h"
#include "tests/support/show.h"

namespace {

std::vector<uint8_t> Fixture(const std::string& name) {
  std::vector<uint8_t> bytes = ReadFile(std::string(DOS_FIXTURES_DIR) + "/" + name);
  if (bytes.empty()) ADD_FAILURE() << "fixture " << name << " is missing";
  return bytes;
}

// One start as a witness logged it: its name and the files it found.
struct Start {
  std::string Program;
  std::set<std::string> Files;
  int Kept = -1;          // paragraphs the launcher keeps while it runs; not compared
  std::string Fcbs = "";  // the two FCBs of its prefix in hexadecimal; not compared
  bool operator==(const Start& other) const { return Program == other.Program && Files == other.Files; }
};

void PrintTo(const Start& start, std::ostream* out) {
  *out << start.Program << " found " << testing::PrintToString(start.Files);
}

// Parses the witnesses' lines; other lines (a failure line) end up in
// `rest`.
std::vector<Start> Starts(const std::string& log, std::string* rest = nullptr) {
  std::vector<Start> starts;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 4 && line.compare(line.size() - 4, 4, " ran") == 0) {
      starts.push_back({line.substr(0, line.size() - 4), {}});
    } else if (!line.empty() && line[0] == ' ' && !starts.empty()) {
      starts.back().Files.insert(line.substr(1));
    } else if (!line.empty() && line[0] == '=' && !starts.empty()) {
      starts.back().Kept = std::stoi(line.substr(1));
    } else if (!line.empty() && line[0] == '%' && !starts.empty()) {
      starts.back().Fcbs = line.substr(1);
    } else if (rest != nullptr) {
      *rest += line + "\n";
    }
  }
  return starts;
}

// Two blank, unopened FCBs as the started programs must find them, to match
// their empty command tail: drive 0, eleven blanks, four zero bytes.
std::string BlankFcb() {
  std::string fcb = "00";
  for (int i = 0; i < 11; i++) fcb += "20";
  return fcb + "00000000";
}
const std::string BlankFcbs = BlankFcb() + BlankFcb();

// What the started programs find: the launcher and every member.
std::set<std::string> FullShow() {
  std::set<std::string> files(ShowOrder.begin(), ShowOrder.end());
  files.insert("TOLVREEN.EXE");
  return files;
}
const std::set<std::string> FullShowFiles = FullShow();
const std::set<std::string> ReaderOnlyFiles = {"TOLVREEN.EXE", "READER.EXE", "CLEAR.COM", "AMB2.COM",
                                               "NORMAL.COM",   "THICK.COM",  "TEXT.PAS",  "R7.BIN"};

// A status line's cells: the prefix ".[k3] " ("." and "k3" white, the rest
// light grey), then the text with its letters and digits light grey (7) and
// every other character white (15).
std::vector<uint8_t> StatusLineCells(const std::string& text, uint8_t background = 0) {
  const std::string line = ".[k3] " + text;
  const uint8_t prefix[] = {15, 7, 15, 15, 7, 7};
  std::vector<uint8_t> cells;
  for (size_t i = 0; i < line.size(); i++) {
    uint8_t c = static_cast<uint8_t>(line[i]);
    cells.push_back(c);
    cells.push_back(static_cast<uint8_t>(background | (i < 6 ? prefix[i] : (isalnum(c) ? 7 : 15))));
  }
  return cells;
}

std::vector<uint8_t> RowCells(const DosScreen& screen, int row, size_t length) {
  return std::vector<uint8_t>(screen.Cells.begin() + row * 160,
                              screen.Cells.begin() + row * 160 + length * 2);
}

void ExpectStatusLine(const DosScreen& screen, int row, const std::string& text, uint8_t background = 0) {
  ASSERT_EQ(screen.Cells.size(), 4000u) << "no screen dump";
  std::vector<uint8_t> cells = StatusLineCells(text, background);
  EXPECT_EQ(RowCells(screen, row, cells.size() / 2), cells) << "row " << row;
}

// The screen after a complete run, cell by cell: the three credit lines, an
// empty line and the fourth, every other cell blank in light grey, and the
// cursor after the fourth line's last character. The background is the one
// the console had.
void ExpectCreditsScreen(const DosScreen& screen, uint8_t background = 0) {
  ASSERT_EQ(screen.Cells.size(), 4000u) << "no screen dump";
  std::vector<uint8_t> expected;
  for (int i = 0; i < 2000; i++) {
    expected.push_back(' ');
    expected.push_back(static_cast<uint8_t>(background | 7));
  }
  const std::string lines[] = {CreditLines[0], CreditLines[1], CreditLines[2], "", CreditLines[3]};
  for (int row = 0; row < 5; row++) {
    if (row == 3) continue;
    std::vector<uint8_t> cells = StatusLineCells(lines[row], background);
    std::copy(cells.begin(), cells.end(), expected.begin() + row * 160);
  }
  for (int row = 0; row < 25; row++) {
    EXPECT_EQ(RowCells(screen, row, 80),
              std::vector<uint8_t>(expected.begin() + row * 160, expected.begin() + row * 160 + 160))
        << "row " << row << ": " << screen.Text(row);
  }
  EXPECT_EQ(screen.Row, 4);
  EXPECT_EQ(screen.Column, 60);
}

void PutTools(const DosBox& box) {
  box.Put("SCRDUMP.COM", Fixture("SCRDUMP.COM"));
  box.Put("ENTER.COM", Fixture("ENTER.COM"));
  box.Put("BLUE.COM", Fixture("BLUE.COM"));
  box.Put("BLUE70.COM", Fixture("BLUE70.COM"));
  box.Put("ENTER.TXT", {'\r', '\n'});
}

// While a program runs the launcher keeps its prefix, its image, its
// static buffers (those whose lives never overlap in the same bytes) and
// a stack of 4000 bytes, but not the member store's buffers, which it gives
// back before the first start: at most this many paragraphs, which it
// keeps today.
const int MostParagraphsKept = 694;

// Runs every launch in one DOSBox, each in a folder of its own, with its
// input from a file. The witnesses' lines and the failure line go to a file
// of the launch's own; the reader's screen dump tells whether the Notice
// was shown. Every start must find two blank FCBs (its empty tail) and the
// launcher keeping little memory.
std::vector<Outcome> RunInDosBox(const std::vector<PreparedLaunch>& launches) {
  DosBox box;
  PutTools(box);
  std::vector<std::string> batch;
  std::vector<std::string> folders, cwds, names;
  for (size_t i = 0; i < launches.size(); i++) {
    const Launch& launch = launches[i].Setup;
    std::string n = std::to_string(i);
    folders.push_back("W" + n);
    cwds.push_back(launch.FromElsewhere ? "E" + n : folders.back());
    names.push_back(Upper(launch.LauncherName));
    box.MakeFolder(folders.back());
    box.MakeFolder(cwds.back());
    box.Put(folders.back() + "\\" + names.back(), launches[i].File);
    for (const PlantedFile& f : launch.Planted) box.Put(folders.back() + "\\" + Upper(f.Name), TextBytes(f.Bytes));
    EXPECT_TRUE(launch.Fed) << "the keyboard has no end of input";
    box.Put("IN" + n + ".TXT", TextBytes(WithLineEnds(launch.Input, "\r\n")));
    batch.push_back("cls");
    batch.push_back("cd \\" + cwds.back());
    std::string command = launch.FromElsewhere ? "C:\\" + folders.back() + "\\" + names.back() : names.back();
    if (!launch.Tail.empty()) command += " " + launch.Tail;
    batch.push_back(command + " < C:\\IN" + n + ".TXT > C:\\OUT" + n + ".TXT");
    for (const std::string& line : SaveErrorLevel("C:\\LEVEL" + n + ".TXT", "l" + n)) batch.push_back(line);
    batch.push_back("if exist C:\\READER.SCR copy C:\\READER.SCR C:\\R" + n + ".SCR > NUL");
    batch.push_back("if exist C:\\READER.SCR del C:\\READER.SCR");
  }
  batch.push_back("cd \\");
  EXPECT_EQ(box.Run(batch, 30 + 3 * static_cast<int>(launches.size())), 0) << "DOSBox did not finish";
  std::vector<Outcome> outcomes;
  for (size_t i = 0; i < launches.size(); i++) {
    std::string n = std::to_string(i);
    Outcome o;
    o.Status = SavedErrorLevel(box, "LEVEL" + n + ".TXT");
    std::string out = box.ReadText("OUT" + n + ".TXT");
    o.Failure = ParseFailure(out);
    std::string rest;
    for (const Start& start : Starts(out, &rest)) {
      std::string stem;
      for (char c : start.Program.substr(0, start.Program.find('.'))) stem += static_cast<char>(tolower(c));
      o.Log.push_back(stem);
      o.Found.push_back(start.Files);
      EXPECT_EQ(start.Fcbs, BlankFcbs) << start.Program;
      EXPECT_GT(start.Kept, 0) << start.Program;
      EXPECT_LE(start.Kept, MostParagraphsKept) << start.Program;
    }
    std::string failure = o.Failure.Found ? out.substr(o.Failure.At) : "";
    failure.erase(std::remove(failure.begin(), failure.end(), '\r'), failure.end());
    EXPECT_EQ(rest, failure) << "lines of neither witness nor failure";
    DosScreen screen = box.Screen("R" + n + ".SCR");
    if (!screen.Cells.empty()) {
      std::string text;
      for (int row = 0; row < 25; row++) text += screen.Text(row) + "\n";
      o.NoticeShown = text.find("Ferrolith V0.00") != std::string::npos;
    }
    for (const std::string& dir : {folders[i], cwds[i]}) {
      for (const std::string& name : box.Files(dir)) {
        if (dir == folders[i] && name == names[i]) continue;
        o.Left[name] = box.Read(dir + "\\" + name);
      }
      if (cwds[i] == folders[i]) break;
    }
    outcomes.push_back(o);
  }
  return outcomes;
}

// The DOS image in DOSBox: the witnesses read no input, and DOSBox's host
// folder neither keeps a read-only attribute nor fills (FailuresOnAFloppyDisk
// has both on a real FAT disk).
const LauncherRunner& Dos() {
  static const LauncherRunner runner = [] {
    LauncherRunner r;
    r.Target = "DOS";
    r.Image = DOS_LAUNCHER_IMAGE;
    r.Base = DefaultDataFileBase;
    r.LauncherName = "TOLVREEN.EXE";
    r.UpperCaseFolder = true;
    r.LineEnd = "\r\n";
    r.Program = [](const std::string& file, bool) { return Fixture(file); };
    r.Run = RunInDosBox;
    r.LeftOut = {
        {"the switch at the end of input",
         "the keyboard has no end of input: unfed, the wait never ends "
         "(NoticeWithoutInputWaitsBeforeWritingAnything)"},
        {"the switch takes one line", "the DOS witnesses read no input"},
        {"a read-only file in the way of a member",
         "DOSBox's host folder keeps no read-only attribute; "
         "FailuresOnAFloppyDisk has it on a FAT disk"},
        {"the disk fills while a picture is written", "FailuresOnAFloppyDisk fills a FAT disk"},
        {"a console that takes nothing",
         "the launcher writes the console through the BIOS, which cannot refuse"},
    };
    return r;
  }();
  return runner;
}

LAUNCHER_CASES(DosLauncher, Dos)

std::vector<TestMember> ShowMembers() { return ShowMembers(Dos()); }

// The DOS launcher image with a data file behind it at 9008.
std::vector<uint8_t> LauncherFile(const std::vector<TestMember>& members) {
  return LauncherFile(Dos(), members);
}

TEST(DosLauncher, FullShowStartsThreeProgramsAndLeavesThePictures) {
  DosBox box;
  PutTools(box);
  std::vector<TestMember> members = ShowMembers();
  box.MakeFolder("WORK");
  box.Put("WORK\\TOLVREEN.EXE", LauncherFile(members));
  // A blue background, which the launcher's colours keep.
  std::vector<std::string> batch = {"C:\\BLUE.COM", "cd \\WORK", "TOLVREEN.EXE > C:\\OUT.TXT"};
  for (const std::string& line : SaveErrorLevel("C:\\LEVEL.TXT", "a")) batch.push_back(line);
  batch.push_back("C:\\SCRDUMP.COM");
  ASSERT_EQ(box.Run(batch), 0);

  EXPECT_EQ(SavedErrorLevel(box, "LEVEL.TXT"), 0);
  std::string rest;
  std::vector<Start> expected = {
      {"EIGHT.EXE", FullShowFiles}, {"READER.EXE", FullShowFiles}, {"82.EXE", FullShowFiles}};
  std::vector<Start> starts = Starts(box.ReadText("OUT.TXT"), &rest);
  EXPECT_EQ(starts, expected);
  EXPECT_EQ(rest, "");
  for (const Start& start : starts) {
    EXPECT_EQ(start.Fcbs, BlankFcbs) << start.Program;
    EXPECT_GT(start.Kept, 0) << start.Program;
    EXPECT_LE(start.Kept, MostParagraphsKept) << start.Program;
  }
  RecordProperty("ParagraphsKept", starts.empty() ? -1 : starts[0].Kept);
  EXPECT_EQ(box.Files("WORK"), (std::set<std::string>{"TOLVREEN.EXE", "CHICK.LBM", "L3.LBM"}));
  EXPECT_EQ(box.Read("WORK\\CHICK.LBM"), MemberBytes(members, "CHICK.LBM"));
  EXPECT_EQ(box.Read("WORK\\L3.LBM"), MemberBytes(members, "L3.LBM"));

  // The first program starts with the cursor just after the waiting line.
  DosScreen first = box.Screen("EIGHT.SCR");
  ExpectStatusLine(first, 24, "wait...", 0x10);
  EXPECT_EQ(first.Row, 24);
  EXPECT_EQ(first.Column, 13);

  ExpectCreditsScreen(box.Screen("SCREEN.SCR"), 0x10);
}

// The Notice as the screen shows it from `firstRow` on: every byte a glyph
// but CR and LF, in the attribute the console had.
void ExpectNotice(const DosScreen& screen, int firstRow, uint8_t attribute) {
  ASSERT_EQ(screen.Cells.size(), 4000u) << "no screen dump";
  int row = firstRow, column = 0;
  for (int i = 0; i < Notice.Length; i++) {
    uint8_t c = Notice.Chars[i];
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      row++;
    } else {
      EXPECT_EQ(screen.Char(row, column), c) << row << "," << column;
      EXPECT_EQ(screen.Attribute(row, column), attribute) << row << "," << column;
      column++;
    }
  }
}

TEST(DosLauncher, NoticeShowsItsGlyphsAndWaitsForALine) {
  DosBox box;
  PutTools(box);
  std::vector<TestMember> members = ShowMembers();
  box.MakeFolder("WORK");
  box.Put("WORK\\TOLVREEN.EXE", LauncherFile(members));
  // Started on the bottom row of a blue screen: each line end scrolls.
  std::vector<std::string> batch = {"C:\\BLUE.COM", "cd \\WORK",
                                    "TOLVREEN.EXE /(C) < C:\\ENTER.TXT > C:\\OUT.TXT"};
  for (const std::string& line : SaveErrorLevel("C:\\LEVEL.TXT", "a")) batch.push_back(line);
  ASSERT_EQ(box.Run(batch), 0);

  EXPECT_EQ(SavedErrorLevel(box, "LEVEL.TXT"), 0);
  std::vector<Start> expected = {{"READER.EXE", ReaderOnlyFiles}};
  EXPECT_EQ(Starts(box.ReadText("OUT.TXT")), expected);
  // The reader's screen: the Notice scrolled up to end on the bottom row
  // (its escape sequence clears nothing), its end-of-file character, and
  // the waiting line right after it; the rows scrolled in are blank on the
  // kept background.
  DosScreen screen = box.Screen("READER.SCR");
  ExpectNotice(screen, 21, 0x17);
  ASSERT_EQ(screen.Cells.size(), 4000u);
  EXPECT_EQ(screen.Char(24, 0), 0x1A);
  std::vector<uint8_t> wait = StatusLineCells("wait...", 0x10);
  EXPECT_EQ(std::vector<uint8_t>(screen.Cells.begin() + 24 * 160 + 2, screen.Cells.begin() + 24 * 160 + 28),
            wait);
  for (int column = 14; column < 80; column++) EXPECT_EQ(screen.Attribute(24, column), 0x17) << column;
  for (int row = 0; row < 21; row++) EXPECT_EQ(screen.Text(row), "") << row;
  EXPECT_EQ(screen.Row, 24);
  EXPECT_EQ(screen.Column, 14);
}

TEST(DosLauncher, NoticeTakesTheLineFromTheKeyboard) {
  DosBox box;
  PutTools(box);
  box.MakeFolder("WORK");
  box.Put("WORK\\TOLVREEN.EXE", LauncherFile(ShowMembers()));
  ASSERT_EQ(box.Run({"cls", "cd \\WORK", "C:\\ENTER.COM", "TOLVREEN.EXE /(C) > C:\\OUT.TXT"}), 0);
  std::vector<Start> expected = {{"READER.EXE", ReaderOnlyFiles}};
  EXPECT_EQ(Starts(box.ReadText("OUT.TXT")), expected);
  ExpectNotice(box.Screen("READER.SCR"), 0, 7);
}

TEST(DosLauncher, TextWrapsAtTheRightEdgeAndScrollsAtTheBottom) {
  DosBox box;
  PutTools(box);
  box.MakeFolder("WORK");
  box.Put("WORK\\TOLVREEN.EXE", LauncherFile(ShowMembers()));
  // The waiting line starts ten columns before the right edge of the bottom
  // row.
  ASSERT_EQ(box.Run({"C:\\BLUE70.COM", "cd \\WORK", "TOLVREEN.EXE x > C:\\OUT.TXT"}), 0);
  DosScreen screen = box.Screen("READER.SCR");
  ASSERT_EQ(screen.Cells.size(), 4000u) << "no screen dump";
  std::vector<uint8_t> wait = StatusLineCells("wait...", 0x10);
  EXPECT_EQ(std::vector<uint8_t>(screen.Cells.begin() + 23 * 160 + 140, screen.Cells.begin() + 24 * 160),
            std::vector<uint8_t>(wait.begin(), wait.begin() + 20));
  EXPECT_EQ(std::vector<uint8_t>(screen.Cells.begin() + 24 * 160, screen.Cells.begin() + 24 * 160 + 6),
            std::vector<uint8_t>(wait.begin() + 20, wait.end()));
  for (int column = 3; column < 80; column++) {
    EXPECT_EQ(screen.Char(24, column), ' ') << column;
    EXPECT_EQ(screen.Attribute(24, column), 0x17) << column;
  }
  EXPECT_EQ(screen.Text(22), "");
  EXPECT_EQ(screen.Row, 24);
  EXPECT_EQ(screen.Column, 3);
}

TEST(DosLauncher, NoticeWithoutInputWaitsBeforeWritingAnything) {
  DosBox box;
  box.MakeFolder("WORK");
  box.Put("WORK\\TOLVREEN.EXE", LauncherFile(ShowMembers()));
  // Unfed, the wait never ends: once the shell has started the launcher
  // (it creates the output file first), DOSBox runs on and nothing is
  // written or started.
  bool started = false, finished = false;
  bool ended =
      box.RunWhile({"cd \\WORK", "TOLVREEN.EXE /(C) > C:\\OUT.TXT", "echo done > C:\\DONE.TXT"}, [&] {
        started = WaitUntil([&] { return box.Exists("OUT.TXT"); }, 120);
        finished = WaitUntil([&] { return box.Exists("DONE.TXT"); }, 3);
      });
  EXPECT_TRUE(started) << "DOSBox never started the launcher";
  EXPECT_FALSE(finished);
  EXPECT_FALSE(ended);
  EXPECT_EQ(box.ReadText("OUT.TXT"), "");
  EXPECT_EQ(box.Files("WORK"), std::set<std::string>{"TOLVREEN.EXE"});
}

// A failure after the programs ran: one failure line after what the
// programs wrote, and no credits: the screen still shows the waiting line.
TEST(DosLauncher, AFailureAfterTheProgramsLeavesTheWaitingLineOnTheScreen) {
  DosBox box;
  PutTools(box);
  std::vector<TestMember> members = ShowMembers();
  members.erase(members.begin() + 9);  // NORMAL.COM
  box.MakeFolder("WORK");
  box.Put("WORK\\TOLVREEN.EXE", LauncherFile(members));
  std::vector<std::string> batch = {"cls", "cd \\WORK", "TOLVREEN.EXE > C:\\OUT.TXT"};
  for (const std::string& line : SaveErrorLevel("C:\\LEVEL.TXT", "a")) batch.push_back(line);
  batch.push_back("C:\\SCRDUMP.COM");
  ASSERT_EQ(box.Run(batch), 0);

  EXPECT_EQ(SavedErrorLevel(box, "LEVEL.TXT"), 2);
  std::string out = box.ReadText("OUT.TXT");
  FailureLine removal = ParseFailure(out);
  ASSERT_TRUE(removal.Found) << out;
  EXPECT_EQ(out.find("Runtime error"), removal.At) << "one failure line";
  EXPECT_EQ(Starts(out).size(), 3u);
  ExpectStatusLine(box.Screen("SCREEN.SCR"), 0, "wait...");
}

// A command's standard output.
std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// A 360 KB floppy image with a FAT file system, and the files on it, through
// dosfstools and mtools.
struct FloppyImage {
  std::string Path;

  explicit FloppyImage(const std::string& path) : Path(path) {
    EXPECT_EQ(system((std::string(MKFS_FAT) + " -C " + Quoted(Path) + " 360 >/dev/null").c_str()), 0);
  }
  void Put(const std::string& name, const std::vector<uint8_t>& bytes, bool readOnly = false) const {
    std::string host = Path + "." + name;
    {
      std::ofstream out(host, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    EXPECT_EQ(
        system((std::string(MCOPY) + " -i " + Quoted(Path) + " " + Quoted(host) + " ::" + name).c_str()), 0);
    if (readOnly) {
      EXPECT_EQ(system((std::string(MATTRIB) + " -i " + Quoted(Path) + " +r ::" + name).c_str()), 0);
    }
    std::remove(host.c_str());
  }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    std::istringstream in(Capture(std::string(MDIR) + " -b -i " + Quoted(Path) + " ::"));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("::/", 0) == 0) names.insert(line.substr(3));
    }
    return names;
  }
  std::vector<uint8_t> Read(const std::string& name) const {
    std::string bytes = Capture(std::string(MTYPE) + " -i " + Quoted(Path) + " ::" + name);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
};

// The launcher on a real FAT floppy in DOSBox: a read-only file in the way
// of a member is refused by DOS (5), and a member that does not fit comes
// short (101); what was written before stays.
TEST(DosLauncher, FailuresOnAFloppyDisk) {
  DosBox box;
  std::vector<TestMember> members = ShowMembers();
  // R7.BIN, the last request, cannot fit beside the launcher file.
  for (TestMember& m : members) {
    if (m.Name == "R7") m.Bytes = Pattern(200000, 7);
  }
  std::vector<uint8_t> file = LauncherFile(members);
  FloppyImage readOnly(box.Host("RO.IMG").string());
  readOnly.Put("TOLVREEN.EXE", file);
  readOnly.Put("AMB2.COM", {'k', 'e', 'e', 'p'}, true);
  FloppyImage full(box.Host("FULL.IMG").string());
  full.Put("TOLVREEN.EXE", file);

  std::vector<std::string> batch;
  const char* const images[] = {"RO.IMG", "FULL.IMG"};
  for (int i = 0; i < 2; i++) {
    std::string n = std::to_string(i);
    batch.push_back(std::string("imgmount a C:\\") + images[i] + " -t floppy");
    batch.push_back("a:");
    batch.push_back("TOLVREEN.EXE > C:\\OUT" + n + ".TXT");
    for (const std::string& line : SaveErrorLevel("C:\\LEVEL" + n + ".TXT", "i" + n)) batch.push_back(line);
    batch.push_back("c:");
    batch.push_back("imgmount -u a");
  }
  ASSERT_EQ(box.Run(batch), 0);

  EXPECT_EQ(SavedErrorLevel(box, "LEVEL0.TXT"), 5);
  std::string out = box.ReadText("OUT0.TXT");
  EXPECT_EQ(ParseFailure(out).Error, 5) << out;
  EXPECT_EQ(readOnly.Files(), (std::set<std::string>{"TOLVREEN.EXE", "READER.EXE", "CLEAR.COM", "AMB2.COM"}));
  EXPECT_EQ(readOnly.Read("AMB2.COM"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  EXPECT_EQ(readOnly.Read("CLEAR.COM"), MemberBytes(members, "CLEAR.COM"));

  EXPECT_EQ(SavedErrorLevel(box, "LEVEL1.TXT"), 101);
  out = box.ReadText("OUT1.TXT");
  EXPECT_EQ(ParseFailure(out).Error, 101) << out;
  std::set<std::string> written = FullShowFiles;
  EXPECT_EQ(full.Files(), written);
  std::vector<uint8_t> partial = full.Read("R7.BIN");
  std::vector<uint8_t> whole = MemberBytes(members, "R7.BIN");
  EXPECT_GT(partial.size(), 0u);
  EXPECT_LT(partial.size(), whole.size());
  EXPECT_TRUE(std::equal(partial.begin(), partial.end(), whole.begin()));
  EXPECT_EQ(full.Read("L3.LBM"), MemberBytes(members, "L3.LBM"));
}

// The data file of this build laid out exactly: the entries at their
// offsets and sizes, the 9008 bytes between the header and the first member,
// and the launcher file 203949 bytes long. Members not started are filler.
TEST(DosLauncher, ShowRunsFromTheBuildsExactLayout) {
  bool missing = false;
  std::vector<TestMember> members = OriginalLayoutMembers([&](const std::string& name, int32_t size,
                                                              int index) {
    std::vector<uint8_t> bytes = Pattern(static_cast<size_t>(size), static_cast<uint8_t>(index));
    if (IsStarted(name)) {
      // The witness, padded to the member's size; DOS loads only the image
      // its header gives.
      std::vector<uint8_t> program = Fixture(name);
      missing = missing || program.size() > bytes.size();
      std::fill(bytes.begin(), bytes.end(), 0);
      std::copy(program.begin(), program.begin() + static_cast<long>(std::min(program.size(), bytes.size())),
                bytes.begin());
    }
    return bytes;
  });
  ASSERT_FALSE(missing) << "a witness is larger than its member";
  std::vector<uint8_t> file = LauncherFile(members);
  ASSERT_EQ(file.size(), static_cast<size_t>(DefaultDataFileBase + OriginalDataFileSize));
  EXPECT_EQ(GetLe32(file.data() + DefaultDataFileBase + NextOffsetField), OriginalDataFileSize);

  DosBox box;
  PutTools(box);
  box.MakeFolder("WORK");
  box.Put("WORK\\TOLVREEN.EXE", file);
  std::vector<std::string> batch = {"cls", "cd \\WORK", "TOLVREEN.EXE > C:\\OUT.TXT"};
  for (const std::string& line : SaveErrorLevel("C:\\LEVEL.TXT", "a")) batch.push_back(line);
  batch.push_back("C:\\SCRDUMP.COM");
  ASSERT_EQ(box.Run(batch), 0);

  EXPECT_EQ(SavedErrorLevel(box, "LEVEL.TXT"), 0);
  std::vector<Start> expected = {
      {"EIGHT.EXE", FullShowFiles}, {"READER.EXE", FullShowFiles}, {"82.EXE", FullShowFiles}};
  EXPECT_EQ(Starts(box.ReadText("OUT.TXT")), expected);
  EXPECT_EQ(box.Files("WORK"), (std::set<std::string>{"TOLVREEN.EXE", "CHICK.LBM", "L3.LBM"}));
  EXPECT_EQ(box.Read("WORK\\CHICK.LBM"), MemberBytes(members, "CHICK.LBM"));
  EXPECT_EQ(box.Read("WORK\\L3.LBM"), MemberBytes(members, "L3.LBM"));
  ExpectCreditsScreen(box.Screen("SCREEN.SCR"));
}

// The show that the build packs: the DOS image padded with zeros to 9008,
// then a data file with the members in the order of the directory.
TEST(DosShow, CarriesTheMembersBehindThePaddedImage) {
  std::vector<uint8_t> show = ReadFile(DOS_SHOW);
  std::vector<uint8_t> image = ReadFile(DOS_LAUNCHER_IMAGE);
  ASSERT_FALSE(image.empty());
  ASSERT_GT(show.size(), static_cast<size_t>(DefaultDataFileBase + HeaderSize));
  EXPECT_TRUE(std::equal(image.begin(), image.end(), show.begin()));
  EXPECT_TRUE(std::all_of(show.begin() + static_cast<long>(image.size()), show.begin() + DefaultDataFileBase,
                          [](uint8_t b) { return b == 0; }));
  const uint8_t* header = show.data() + DefaultDataFileBase;
  ASSERT_EQ(GetLe16(header + MemberCountField), 11);
  int32_t end = HeaderSize;
  for (int32_t i = 1; i <= 11; i++) {
    MemberEntry entry = DecodeEntry(header, i);
    std::string name(entry.Name.Chars, entry.Name.Chars + entry.Name.Length);
    std::string ext(entry.Ext.Chars, entry.Ext.Chars + entry.Ext.Length);
    EXPECT_EQ(name + "." + ext, ShowOrder[static_cast<size_t>(i - 1)]);
    EXPECT_GT(entry.Size, 0) << ShowOrder[static_cast<size_t>(i - 1)];
    end = std::max(end, entry.Offset + entry.Size);
  }
  EXPECT_EQ(show.size(), static_cast<size_t>(DefaultDataFileBase + end));
}

}  // namespace
