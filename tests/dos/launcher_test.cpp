// The DOS launcher in DOSBox: the show in both modes, the credits screen,
// the notice switch, and failures, with fixture programs that log their
// starts and dump the screen.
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
#include "tests/support/show.h"

namespace {

const int32_t DosDataFileBase = 9008;

std::vector<uint8_t> Fixture(const std::string& name) {
  std::vector<uint8_t> bytes = ReadFile(std::string(DOS_FIXTURES_DIR) + "/" + name);
  if (bytes.empty()) ADD_FAILURE() << "fixture " << name << " is missing";
  return bytes;
}

bool IsStarted(const std::string& file) {
  return file == "READER.EXE" || file == "EIGHT.EXE" || file == "82.EXE";
}

// The show's members in the order of the directory: the three programs that
// are started are witnesses, the rest filler of their own.
std::vector<TestMember> ShowMembers() {
  std::vector<TestMember> members;
  uint8_t seed = 1;
  for (const std::string& name : ShowOrder) {
    members.push_back(MemberOfFile(name, IsStarted(name) ? Fixture(name) : Pattern(300 + seed * 11, seed)));
    seed++;
  }
  return members;
}

// The DOS launcher image with a data file behind it at 9008.
std::vector<uint8_t> LauncherFile(const std::vector<TestMember>& members) {
  std::vector<uint8_t> file = BuildLauncherFile(DosDataFileBase, members);
  std::vector<uint8_t> image = ReadFile(DOS_LAUNCHER_IMAGE);
  EXPECT_FALSE(image.empty());
  EXPECT_LE(image.size(), static_cast<size_t>(DosDataFileBase));
  for (size_t i = 0; i < image.size() && i < file.size(); i++) file[i] = image[i];
  return file;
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
  // While a program runs the launcher keeps its prefix, its image, its
  // static buffers (those whose lives never overlap in the same bytes) and
  // a stack of 4000 bytes: at most 905 paragraphs.
  const int mostKept = 905;
  for (const Start& start : starts) {
    EXPECT_EQ(start.Fcbs, BlankFcbs) << start.Program;
    EXPECT_GT(start.Kept, 0) << start.Program;
    EXPECT_LE(start.Kept, mostKept) << start.Program;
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

TEST(DosLauncher, AnyArgumentStartsTheReaderAlone) {
  const std::vector<std::string> commandLines = {"x", "a b", "/(c)", "(C)", "x /(C)", "hello world"};
  DosBox box;
  std::vector<TestMember> members = ShowMembers();
  std::vector<std::string> batch;
  for (size_t i = 0; i < commandLines.size(); i++) {
    std::string folder = "WORK" + std::to_string(i);
    box.MakeFolder(folder);
    box.Put(folder + "\\TOLVREEN.EXE", LauncherFile(members));
    batch.push_back("cd \\" + folder);
    batch.push_back("TOLVREEN.EXE " + commandLines[i] + " > C:\\OUT" + std::to_string(i) + ".TXT");
    for (const std::string& line :
         SaveErrorLevel("C:\\LEVEL" + std::to_string(i) + ".TXT", "l" + std::to_string(i))) {
      batch.push_back(line);
    }
  }
  ASSERT_EQ(box.Run(batch), 0);
  for (size_t i = 0; i < commandLines.size(); i++) {
    SCOPED_TRACE(commandLines[i]);
    std::string n = std::to_string(i);
    EXPECT_EQ(SavedErrorLevel(box, "LEVEL" + n + ".TXT"), 0);
    std::vector<Start> expected = {{"READER.EXE", ReaderOnlyFiles}};
    std::vector<Start> starts = Starts(box.ReadText("OUT" + n + ".TXT"));
    EXPECT_EQ(starts, expected);
    // DOS parsed the launcher's own arguments into its FCBs; the reader's
    // are blank.
    for (const Start& start : starts) EXPECT_EQ(start.Fcbs, BlankFcbs);
    EXPECT_EQ(box.Files("WORK" + n), std::set<std::string>{"TOLVREEN.EXE"});
  }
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
  // Unfed, the wait never ends: DOSBox is still running when the time is
  // up, and nothing was written or started.
  EXPECT_EQ(box.Run({"cd \\WORK", "TOLVREEN.EXE /(C) > C:\\OUT.TXT", "echo done > C:\\DONE.TXT"}, 4), 124);
  EXPECT_FALSE(box.Exists("DONE.TXT"));
  // The shell created the output file as it started the launcher.
  EXPECT_TRUE(box.Exists("OUT.TXT"));
  EXPECT_EQ(box.ReadText("OUT.TXT"), "");
  EXPECT_EQ(box.Files("WORK"), std::set<std::string>{"TOLVREEN.EXE"});
}

TEST(DosLauncher, FailuresWriteTheLineToStandardOutputAndSetTheErrorLevel) {
  struct Case {
    const char* What;
    const char* Folder;  // where the launcher starts
    const char* Command;
    int Error;
  };
  const Case cases[] = {
      // The launcher file is not in the working folder: nothing is written.
      {"another folder", "OTHER", "C:\\WORK\\TOLVREEN.EXE", 2},
      // A data file that ends inside its header.
      {"cut header", "CUT", "TOLVREEN.EXE", 100},
  };
  DosBox box;
  std::vector<uint8_t> file = LauncherFile(ShowMembers());
  box.MakeFolder("WORK");
  box.Put("WORK\\TOLVREEN.EXE", file);
  box.MakeFolder("OTHER");
  box.MakeFolder("CUT");
  box.Put("CUT\\TOLVREEN.EXE",
          std::vector<uint8_t>(file.begin(), file.begin() + DosDataFileBase + HeaderSize - 1));
  std::vector<std::string> batch;
  for (size_t i = 0; i < std::size(cases); i++) {
    std::string n = std::to_string(i);
    batch.push_back(std::string("cd \\") + cases[i].Folder);
    batch.push_back(std::string(cases[i].Command) + " > C:\\OUT" + n + ".TXT");
    for (const std::string& line : SaveErrorLevel("C:\\LEVEL" + n + ".TXT", "f" + n)) batch.push_back(line);
  }
  ASSERT_EQ(box.Run(batch), 0);
  for (size_t i = 0; i < std::size(cases); i++) {
    SCOPED_TRACE(cases[i].What);
    std::string n = std::to_string(i);
    EXPECT_EQ(SavedErrorLevel(box, "LEVEL" + n + ".TXT"), cases[i].Error);
    std::string out = box.ReadText("OUT" + n + ".TXT");
    EXPECT_EQ(out, FailureText(cases[i].Error, ParseFailure(out).Place));
  }
  EXPECT_EQ(box.Files("OTHER"), std::set<std::string>{});
  EXPECT_EQ(box.Files("CUT"), std::set<std::string>{"TOLVREEN.EXE"});
  EXPECT_EQ(box.Files("WORK"), std::set<std::string>{"TOLVREEN.EXE"});
}

TEST(DosLauncher, MissingMemberOnTheRemovalListStopsAfterThePrograms) {
  DosBox box;
  PutTools(box);
  std::vector<TestMember> members = ShowMembers();
  members.erase(members.begin() + 9);  // NORMAL.COM
  box.MakeFolder("WORK");
  box.MakeFolder("OTHER");
  box.Put("WORK\\TOLVREEN.EXE", LauncherFile(members));
  std::vector<std::string> batch = {"cls", "cd \\WORK", "TOLVREEN.EXE > C:\\OUT.TXT"};
  for (const std::string& line : SaveErrorLevel("C:\\LEVEL.TXT", "a")) batch.push_back(line);
  batch.push_back("C:\\SCRDUMP.COM");
  // The same error from the open of the launcher file, for its place.
  batch.push_back("cd \\OTHER");
  batch.push_back("C:\\WORK\\TOLVREEN.EXE > C:\\OPEN.TXT");
  ASSERT_EQ(box.Run(batch), 0);

  EXPECT_EQ(SavedErrorLevel(box, "LEVEL.TXT"), 2);
  std::set<std::string> written = FullShowFiles;
  written.erase("NORMAL.COM");
  std::vector<Start> expected = {{"EIGHT.EXE", written}, {"READER.EXE", written}, {"82.EXE", written}};
  std::string out = box.ReadText("OUT.TXT");
  EXPECT_EQ(Starts(out), expected);
  // The failure line follows what the programs wrote, and its place is not
  // the place of the open that fails from another folder.
  FailureLine removal = ParseFailure(out);
  ASSERT_TRUE(removal.Found) << out;
  EXPECT_EQ(out.find("Runtime error"), removal.At) << "one failure line";
  EXPECT_EQ(out.substr(removal.At), FailureText(2, removal.Place));
  std::string openLine = box.ReadText("OPEN.TXT");
  FailureLine open = ParseFailure(openLine);
  EXPECT_EQ(openLine, FailureText(2, open.Place));
  EXPECT_NE(removal.Place, open.Place);
  // Removed in order up to the missing one; the rest stays.
  EXPECT_EQ(box.Files("WORK"),
            (std::set<std::string>{"TOLVREEN.EXE", "AMB2.COM", "R7.BIN", "CHICK.LBM", "L3.LBM"}));
  // No credits: the screen still shows the waiting line.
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

// The data file of this build laid out exactly: eleven entries at their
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
  ASSERT_EQ(file.size(), static_cast<size_t>(DosDataFileBase + OriginalDataFileSize));
  EXPECT_EQ(GetLe32(file.data() + DosDataFileBase + NextOffsetField), OriginalDataFileSize);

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
// then a data file with the eleven members in the order of the directory.
TEST(DosShow, CarriesTheElevenMembersBehindThePaddedImage) {
  std::vector<uint8_t> show = ReadFile(DOS_SHOW);
  std::vector<uint8_t> image = ReadFile(DOS_LAUNCHER_IMAGE);
  ASSERT_FALSE(image.empty());
  ASSERT_GT(show.size(), static_cast<size_t>(DosDataFileBase + HeaderSize));
  EXPECT_TRUE(std::equal(image.begin(), image.end(), show.begin()));
  EXPECT_TRUE(std::all_of(show.begin() + static_cast<long>(image.size()), show.begin() + DosDataFileBase,
                          [](uint8_t b) { return b == 0; }));
  const uint8_t* header = show.data() + DosDataFileBase;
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
  EXPECT_EQ(show.size(), static_cast<size_t>(DosDataFileBase + end));
}

}  // namespace
