// The whole POSIX show, unattended, under a pseudo-terminal: the pictures'
// screens are captured and compared with the pictures' sources, the
// reader's page with the issue's text. And the programs under a terminal
// that sends keys and signals: they always give the terminal back.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <sys/ioctl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "issue/lib/r7bin.h"
#include "issue/tools/files.h"
#include "issue/tools/pictures.h"
#include "tests/issue/sources.h"
#include "tests/issue/vt.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/show.h"

namespace {

namespace fs = std::filesystem;

const std::string Members = SHOW_MEMBERS_DIR;
const char UpperHalf[] = "\xe2\x96\x80";

using sources::Distance;
using sources::Rgb;

pictures::Image Source(const std::string& name) { return sources::Picture(ISSUE_BUILD_DIR, name); }

// The colour of an entry of the 256-colour palette (from 16 up).
int Palette256(int index) {
  static const int Levels[6] = {0, 95, 135, 175, 215, 255};
  if (index >= 232) {
    int v = 8 + 10 * (index - 232);
    return (v << 16) | (v << 8) | v;
  }
  index -= 16;
  return (Levels[index / 36] << 16) | (Levels[index / 6 % 6] << 8) | Levels[index % 6];
}

// The reader's text as lines.
std::vector<std::string> IssueLines() { return sources::IssueLines(Members); }

// A picture screen holds a rectangle of upper half blocks; finds it.
struct Area {
  int left = -1, top = -1, width = 0, height = 0;
};

Area PictureArea(const vt::Screen& s) {
  Area a;
  int right = -1, bottom = -1;
  for (int y = 0; y < s.rows; y++) {
    for (int x = 0; x < s.columns; x++) {
      if (s.At(x, y).text != UpperHalf) continue;
      if (a.left < 0 || x < a.left) a.left = x;
      if (a.top < 0) a.top = y;
      right = std::max(right, x);
      bottom = y;
    }
  }
  a.width = right - a.left + 1;
  a.height = bottom - a.top + 1;
  return a;
}

// The terminal the programs expect: 256 colours, colour not turned off,
// COLORTERM as given (none: unset).
RunOptions TerminalOptions(int columns, int rows, bool keys, const char* colourTerm) {
  RunOptions options = {.NoInput = !keys,
                        .Columns = columns,
                        .Rows = rows,
                        .Environment = {"TERM=xterm-256color"},
                        .Unset = {"NO_COLOR"}};
  if (colourTerm) {
    options.Environment.push_back(std::string("COLORTERM=") + colourTerm);
  } else {
    options.Unset.push_back("COLORTERM");
  }
  return options;
}

// Runs the show at `columns` x `rows` and gives the screens it left: four
// snapshots (the waiting line, the opening picture, the reader, the closing
// picture) and the last screen.
struct Show {
  TempDir dir;
  TerminalRun run;
  vt::Terminal terminal;
  Show(int columns, int rows, const char* colourTerm) : terminal(columns, rows) {
    fs::copy_file(fs::path(SHOW_DIR) / "tolvreen.exe", dir / "tolvreen.exe");
    StartOnTerminal(&run, dir.Path(), {"./tolvreen.exe"}, TerminalOptions(columns, rows, false, colourTerm));
    FinishOnTerminal(&run);
    EXPECT_FALSE(run.TimedOut) << "the program did not end by itself";
    terminal.Feed(run.Out);
  }
};

TEST(ShowTest, RunsUnattendedAndShowsThePicturesInTrueColour) {
  // 320 x 100 cells are the pictures at their own size; the last row is the
  // cursor's.
  Show show(320, 101, "truecolor");
  ASSERT_EQ(show.run.Status, 0) << show.run.Out.substr(0, 2000);
  EXPECT_EQ(FolderEntries(show.dir.Path()), (std::set<std::string>{"tolvreen.exe", "CHICK.LBM", "L3.LBM"}));

  const std::vector<vt::Screen>& snapshots = show.terminal.Snapshots();
  ASSERT_EQ(snapshots.size(), 4u);
  EXPECT_EQ(snapshots[0].Row(0), ".[k3] wait...");
  const char* sources[2] = {"chick.ppm", "l3.ppm"};
  const vt::Screen* screens[2] = {&snapshots[1], &snapshots[3]};
  for (int k = 0; k < 2; k++) {
    pictures::Image source = Source(sources[k]);
    const vt::Screen& s = *screens[k];
    int wrong = 0;
    for (int y = 0; y < 100; y++) {
      for (int x = 0; x < 320; x++) {
        const vt::Cell& cell = s.At(x, y);
        vt::Colour upper{vt::Direct, Rgb(source.Pixels[static_cast<size_t>(2 * y * 320 + x)])};
        vt::Colour lower{vt::Direct, Rgb(source.Pixels[static_cast<size_t>((2 * y + 1) * 320 + x)])};
        if (cell.text != UpperHalf || !(cell.foreground == upper) || !(cell.background == lower)) wrong++;
      }
    }
    EXPECT_EQ(wrong, 0) << sources[k] << ": cells that differ from the source";
    EXPECT_EQ(s.Row(100), "") << sources[k];
  }

  // The reader's first page: title, 98 lines of the text, status line.
  const vt::Screen& page = snapshots[2];
  std::vector<std::string> lines = IssueLines();
  EXPECT_NE(page.Row(0).find("tolvreen: the sample issue"), std::string::npos);
  for (int row = 1; row <= 98; row++)
    EXPECT_EQ(page.Row(row), lines[static_cast<size_t>(row - 1)]) << "row " << row;
  size_t used = lines.size();
  while (used > 1 && lines[used - 1].empty()) used--;
  std::string status =
      " page 1 of " + std::to_string((used + 97) / 98) + "   lines 1-98 of " + std::to_string(used) + " ";
  EXPECT_EQ(page.Row(99).substr(0, status.size()), status);

  const vt::Screen& credits = show.terminal.Current();
  EXPECT_EQ(credits.Row(0), ".[k3] " + CreditLines[0]);
}

TEST(ShowTest, FitsThePicturesToASmallTerminalIn256Colours) {
  Show show(80, 25, nullptr);
  ASSERT_EQ(show.run.Status, 0);
  const std::vector<vt::Screen>& snapshots = show.terminal.Snapshots();
  ASSERT_EQ(snapshots.size(), 4u);
  const char* sources[2] = {"chick.ppm", "l3.ppm"};
  const vt::Screen* screens[2] = {&snapshots[1], &snapshots[3]};
  for (int k = 0; k < 2; k++) {
    pictures::Image source = Source(sources[k]);
    const vt::Screen& s = *screens[k];
    Area a = PictureArea(s);
    // Of 24 rows, one holds the picture's words: 23 rows of 2 pixels hold 46
    // pixel rows, and 73 columns keep the 8:5 shape.
    EXPECT_EQ(a.width, 73) << sources[k];
    EXPECT_EQ(a.height, 23) << sources[k];
    EXPECT_EQ(a.left, 3) << sources[k];
    EXPECT_EQ(a.top, 0) << sources[k];
    // The lettering cannot be read at this size: its words are text below.
    const char* words[2] = {"tolvreen - the sample issue", "the end - see you in the next issue"};
    std::string caption = s.Row(23);
    EXPECT_EQ(caption.substr(caption.find_first_not_of(' ')), words[k]) << sources[k];
    EXPECT_EQ(caption.find_first_not_of(' '), (80 - strlen(words[k])) / 2) << "centred";
    double worst = 0;
    for (int y = 0; y < a.height; y++) {
      for (int x = 0; x < a.width; x++) {
        const vt::Cell& cell = s.At(a.left + x, a.top + y);
        ASSERT_EQ(cell.text, UpperHalf);
        ASSERT_EQ(cell.foreground.kind, vt::Indexed);
        ASSERT_EQ(cell.background.kind, vt::Indexed);
        ASSERT_GE(cell.foreground.value, 16) << "the 16 themable colours are not used";
        int sx = x * 320 / a.width;
        int upper = Rgb(source.Pixels[static_cast<size_t>((2 * y * 200 / (2 * a.height)) * 320 + sx)]);
        int lower = Rgb(source.Pixels[static_cast<size_t>(((2 * y + 1) * 200 / (2 * a.height)) * 320 + sx)]);
        worst = std::max(worst, Distance(Palette256(cell.foreground.value), upper));
        worst = std::max(worst, Distance(Palette256(cell.background.value), lower));
      }
    }
    // The cube's widest gap is 0 to 95: no colour is further than half of
    // it in each channel.
    EXPECT_LE(worst, 48 * std::sqrt(3.0)) << sources[k];
  }
}

// What a person sees on an xterm with its default colours, black on white
// (`light`) or white on black: the colour of a cell's character and of its
// background as red << 16 | green << 8 | blue (xterm's sixteen colours,
// then the 256-colour palette). As xterm does by default, a bold character
// in one of the first eight colours is shown in its bright one.
int Seen(const vt::Cell& cell, bool foreground, bool light = true) {
  static const int Xterm16[16] = {0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd,
                                  0x00cdcd, 0xe5e5e5, 0x7f7f7f, 0xff0000, 0x00ff00, 0xffff00,
                                  0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff};
  const vt::Colour& c = foreground ? cell.foreground : cell.background;
  switch (c.kind) {
    case vt::Default: return foreground == light ? 0x000000 : 0xffffff;
    case vt::Indexed:
      if (foreground && cell.bold && c.value < 8) return Xterm16[c.value + 8];
      return c.value < 16 ? Xterm16[c.value] : Palette256(c.value);
    case vt::Direct: return c.value;
  }
  return 0;
}

// The contrast of two colours as the web's accessibility guidelines
// measure it: from 1 (none) to 21 (black on white).
double Contrast(int a, int b) {
  auto luminance = [](int rgb) {
    double sum = 0;
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    for (int k = 0; k < 3; k++) {
      double c = ((rgb >> (16 - 8 * k)) & 255) / 255.0;
      sum += weights[k] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return sum;
  };
  double x = luminance(a) + 0.05, y = luminance(b) + 0.05;
  return x > y ? x / y : y / x;
}

// Every character of `screen` that is not blank nor a picture's half
// block, whose colour is too close to its background to be read: less
// than the guidelines' 4.5 to 1 for text.
std::vector<std::string> Unreadable(const vt::Screen& screen, bool light = true) {
  std::vector<std::string> faults;
  for (int y = 0; y < screen.rows; y++) {
    for (int x = 0; x < screen.columns; x++) {
      const vt::Cell& cell = screen.At(x, y);
      if (cell.text == " " || cell.text == UpperHalf) continue;
      if (Contrast(Seen(cell, true, light), Seen(cell, false, light)) < 4.5) {
        faults.push_back("'" + cell.text + "' at " + std::to_string(x) + "," + std::to_string(y) +
                         " in row \"" + screen.Row(y) + "\"");
      }
    }
  }
  return faults;
}

// On a terminal with a white background every text of the show reads: the
// waiting line, the notice, the pictures' words, the reader's page and the
// credits.
TEST(ShowTest, ReadsOnALightBackground) {
  for (bool notice : {false, true}) {
    TempDir dir;
    fs::copy_file(fs::path(SHOW_DIR) / "tolvreen.exe", dir / "tolvreen.exe");
    TerminalRun run;
    std::vector<std::string> command = {"./tolvreen.exe"};
    if (notice) command.push_back("/(C)");
    StartOnTerminal(&run, dir.Path(), command, TerminalOptions(80, 25, false, nullptr));
    FinishOnTerminal(&run);
    ASSERT_EQ(run.Status, 0);
    vt::Terminal terminal(80, 25);
    terminal.Feed(run.Out);
    std::vector<vt::Screen> screens = terminal.Snapshots();
    screens.push_back(terminal.Current());
    std::string all;
    for (const vt::Screen& screen : screens) {
      for (int y = 0; y < screen.rows; y++) all += screen.Row(y) + "\n";
      EXPECT_EQ(Unreadable(screen), std::vector<std::string>{});
    }
    EXPECT_NE(all.find(".[k3] wait..."), std::string::npos);
    EXPECT_NE(all.find(CreditLines[0]), std::string::npos);
    if (notice) {
      EXPECT_NE(all.find("Ferrolith"), std::string::npos) << all;
    }
  }
}

// The terminal's modes as a program found them must be back when it ends.
struct ExitCase {
  const char* name;
  const char* program;
  const char* keys;  // sent once the program has drawn, or none
  int signal;        // sent instead of keys, or expected from them; 0 for none
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ExitTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitTest, GivesTheTerminalBack) {
  const ExitCase& c = GetParam();
  TempDir dir;
  for (const char* member : {"READER.EXE", "EIGHT.EXE", "R7.BIN", "TEXT.PAS", "CHICK.LBM"}) {
    fs::copy_file(fs::path(Members) / member, dir / member);
  }
  TerminalRun run;
  StartOnTerminal(&run, dir.Path(), {std::string("./") + c.program},
                  TerminalOptions(100, 30, true, "truecolor"));
  struct termios before = run.Initial;
  // Drawn: the reader's status line, or the picture's last cell and reset.
  // The program takes its keys raw before it shows its screen.
  ASSERT_TRUE(ReadUntil(&run, std::string(c.program) == "READER.EXE" ? "Esc" : "\x1b[?1049h", 10)) << run.Out;
  struct termios raw;
  ASSERT_EQ(tcgetattr(run.Terminal, &raw), 0);
  EXPECT_FALSE(raw.c_lflag & ECHO) << "keys are echoed while the program runs";
  EXPECT_FALSE(raw.c_lflag & ICANON);

  if (c.keys) {
    ASSERT_EQ(write(run.Terminal, c.keys, strlen(c.keys)), static_cast<ssize_t>(strlen(c.keys)));
  } else {
    kill(run.Child, c.signal);
  }
  FinishOnTerminal(&run);
  EXPECT_FALSE(run.TimedOut) << "the program did not end by itself";
  if (c.signal == 0) {
    EXPECT_EQ(run.Status, 0);
  } else {
    EXPECT_EQ(run.Status, 128 + c.signal) << "ends as the signal would end it";
  }
  struct termios after;
  ASSERT_EQ(tcgetattr(run.Terminal, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  std::string leave = "\x1b[0m\x1b[?25h\x1b[?1049l";
  ASSERT_GE(run.Out.size(), leave.size());
  EXPECT_EQ(run.Out.substr(run.Out.size() - leave.size()), leave) << "the alternate screen is left last";
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitTest,
                         ::testing::Values(ExitCase{"ReaderQ", "READER.EXE", "jjq", 0},
                                           ExitCase{"ReaderEsc", "READER.EXE", "\x1b", 0},
                                           // In the note, q goes back to the issue, where x does
                                           // nothing and the second q leaves.
                                           ExitCase{"ReaderNoteThenQ", "READER.EXE", "\x1bOPqxq", 0},
                                           ExitCase{"ReaderNoteByNThenEsc", "READER.EXE", "njnq\x1b", 0},
                                           ExitCase{"ReaderCtrlC", "READER.EXE", "\x03", SIGINT},
                                           ExitCase{"ReaderTerminated", "READER.EXE", nullptr, SIGTERM},
                                           ExitCase{"ReaderHangUp", "READER.EXE", nullptr, SIGHUP},
                                           ExitCase{"PictureKey", "EIGHT.EXE", "x", 0},
                                           // A key whose number is past any range is still a key.
                                           ExitCase{"PictureHugeKey", "EIGHT.EXE", "\x1b[99999999999~", 0},
                                           ExitCase{"PictureInterrupted", "EIGHT.EXE", nullptr, SIGINT}),
                         [](const ::testing::TestParamInfo<ExitCase>& test) { return test.param.name; });

// The issue's text as the reader writes it as plain text: the records up
// to the last one used, each a line.
std::string PlainText() {
  std::vector<std::string> lines = IssueLines();
  size_t used = lines.size();
  while (used > 1 && lines[used - 1].empty()) used--;
  std::string text;
  for (size_t i = 0; i < used; i++) text += lines[i] + "\n";
  return text;
}

// The author's note as the reader writes it as plain text: its lines,
// each ended by a line feed.
std::string PlainNote() {
  std::string note = ReadFileText(fs::path(Members) / "TEXT.PAS"), text;
  for (char c : note) {
    if (c != '\r') text += c;
  }
  return text;
}

// A folder with the members the programs read.
struct Members_ : TempDir {
  Members_() {
    for (const char* member : {"READER.EXE", "EIGHT.EXE", "82.EXE", "CLEAR.COM", "THICK.COM", "R7.BIN",
                               "TEXT.PAS", "CHICK.LBM", "L3.LBM"}) {
      fs::copy_file(fs::path(Members) / member, *this / member);
    }
  }
};

// Where the output must be plain text, each program writes text only: the
// reader the whole issue and the author's note after a blank line, a
// picture its description, each starting on a line of its own after the
// launcher's waiting line; a helper nothing.
struct PlainCase {
  const char* name;
  const char* setting;  // NAME=VALUE, on a terminal; none: output into a pipe
};

void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.name; }

class PlainTest : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainTest, WritesTextOnly) {
  const PlainCase& c = GetParam();
  Members_ dir;
  const std::vector<std::pair<std::string, std::string>> programs = {
      {"READER.EXE", "\n" + PlainText() + "\n" + PlainNote()},
      {"EIGHT.EXE",
       "\nCHICK.LBM: a chick in a field at sunrise, lettered \"tolvreen\", \"the sample issue\" (320 x 200 "
       "pixels)\n"},
      {"82.EXE",
       "\nL3.LBM: the same field at night, the chick asleep, lettered \"the end\", \"see you in the next "
       "issue\" "
       "(320 x 200 pixels)\n"},
      {"CLEAR.COM", ""},
      {"THICK.COM", ""}};
  for (const auto& program : programs) {
    std::string output;
    if (c.setting == nullptr) {
      RunResult run =
          RunProgram(dir.Path(), {"./" + program.first},
                     {.NoInput = true, .Environment = {"TERM=xterm-256color"}, .Unset = {"NO_COLOR"}});
      EXPECT_EQ(run.Status, 0) << program.first;
      output = run.Out;
    } else {
      RunOptions options = TerminalOptions(80, 25, true, "truecolor");
      std::string name = std::string(c.setting).substr(0, std::string(c.setting).find('='));
      options.Unset.erase(std::remove(options.Unset.begin(), options.Unset.end(), name), options.Unset.end());
      options.Environment.push_back(c.setting);
      TerminalRun run;
      StartOnTerminal(&run, dir.Path(), {"./" + program.first}, options);
      FinishOnTerminal(&run);
      EXPECT_EQ(run.Status, 0) << program.first;
      // The terminal turns line feeds into CR LF.
      for (char ch : run.Out) {
        if (ch != '\r') output += ch;
      }
    }
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << program.first << ": no escape sequences";
    EXPECT_EQ(output, program.second) << program.first;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlainTest,
                         ::testing::Values(PlainCase{"Pipe", nullptr},
                                           PlainCase{"DumbTerminal", "TERM=dumb"}),
                         [](const ::testing::TestParamInfo<PlainCase>& test) { return test.param.name; });

// A terminal screen fed with the program's output from `from` on.
vt::Terminal Screen_(const TerminalRun& run, int columns, int rows, size_t from) {
  vt::Terminal terminal(columns, rows);
  terminal.Feed(run.Out.substr(from));
  return terminal;
}

// The parameters of every SGR sequence in `out` that sets a colour (30 to
// 49, 90 to 107: foreground, background, 256 or 24-bit).
std::vector<std::string> ColourSequences(const std::string& out) {
  std::vector<std::string> found;
  for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
    size_t end = out.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || out[end] != 'm') continue;
    std::istringstream parameters(out.substr(at + 2, end - at - 2));
    std::string p;
    while (std::getline(parameters, p, ';')) {
      int n = p.empty() ? 0 : std::atoi(p.c_str());
      if ((n >= 30 && n <= 49) || (n >= 90 && n <= 107)) {
        found.push_back(out.substr(at + 2, end - at - 2));
        break;
      }
    }
  }
  return found;
}

// NO_COLOR asks for no colour, not for no interaction: the reader pages on
// keys with its bars in reverse video, a picture waits for a key with its
// words in its place; no colour anywhere.
TEST(NoColourTest, TheProgramsStayInteractive) {
  Members_ dir;
  RunOptions options = TerminalOptions(80, 25, true, "truecolor");
  options.Unset.erase(std::remove(options.Unset.begin(), options.Unset.end(), "NO_COLOR"),
                      options.Unset.end());
  options.Environment.push_back("NO_COLOR=1");
  {
    TerminalRun run;
    StartOnTerminal(&run, dir.Path(), {"./READER.EXE"}, options);
    ASSERT_TRUE(ReadUntil(&run, "   lines 1-23 ", 10)) << run.Out;
    size_t from = run.Out.size();
    ASSERT_EQ(write(run.Terminal, "\x1b[6~", 4), 4);
    ASSERT_TRUE(ReadUntil(&run, "   lines 24-46 ", 10, from)) << run.Out.substr(from);
    ASSERT_TRUE(ReadUntil(&run, "\x1b[27m", 10, from));
    vt::Terminal terminal = Screen_(run, 80, 25, from);
    EXPECT_NE(terminal.Current().Row(0).find("tolvreen: the sample issue"), std::string::npos);
    EXPECT_NE(run.Out.find("\x1b[7m"), std::string::npos) << "the bars in reverse video";
    ASSERT_EQ(write(run.Terminal, "q", 1), 1);
    FinishOnTerminal(&run);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(ColourSequences(run.Out), std::vector<std::string>{});
  }
  {
    TerminalRun run;
    StartOnTerminal(&run, dir.Path(), {"./EIGHT.EXE"}, options);
    ASSERT_TRUE(ReadUntil(&run, "the sample issue", 10)) << run.Out;
    EXPECT_FALSE(ReadUntil(&run, "\x1b[?1049l", 1)) << "the picture waits for a key";
    ASSERT_EQ(write(run.Terminal, "x", 1), 1);
    FinishOnTerminal(&run);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(ColourSequences(run.Out), std::vector<std::string>{});
    vt::Terminal terminal(80, 25);
    terminal.Feed(run.Out.substr(0, run.Out.find("\x1b[?1049l")));
    bool words = false;
    for (int y = 0; y < 25; y++)
      words = words || terminal.Current().Row(y).find("tolvreen - the sample issue") != std::string::npos;
    EXPECT_TRUE(words);
  }
}

// The reader in a terminal of 80 x 25 goes down some pages; made 40 x 15,
// it lays the text out again from the same line, wrapped, with the bars
// across; made 120 x 40, the same.
TEST(ReaderTest, FitsTheTerminalAndKeepsItsPlaceOnResize) {
  Members_ dir;
  TerminalRun run;
  StartOnTerminal(&run, dir.Path(), {"./READER.EXE"}, TerminalOptions(80, 25, true, "truecolor"));
  const std::string drawn = "\x1b[39;49m";  // the end of every screen
  ASSERT_TRUE(ReadUntil(&run, drawn, 10));
  size_t from = run.Out.size();
  ASSERT_EQ(write(run.Terminal, "\x1b[6~\x1b[6~\x1b[6~jj", 14), 14);
  // Three pages and two lines on: the page that starts at line 72.
  std::string status = "   lines 72-";
  ASSERT_TRUE(ReadUntil(&run, status, 10, from)) << run.Out.substr(from);
  ASSERT_TRUE(ReadUntil(&run, drawn, 10, run.Out.find(status, from)));
  std::vector<std::string> lines = IssueLines();

  for (auto size : {std::pair<int, int>{40, 15}, std::pair<int, int>{120, 40}}) {
    struct winsize w = {};
    w.ws_col = static_cast<unsigned short>(size.first);
    w.ws_row = static_cast<unsigned short>(size.second);
    from = run.Out.size();
    ASSERT_EQ(ioctl(run.Terminal, TIOCSWINSZ, &w), 0);
    std::string last = "\x1b[" + std::to_string(size.second) + ";1H";
    ASSERT_TRUE(ReadUntil(&run, last, 10, from));
    ASSERT_TRUE(ReadUntil(&run, drawn, 10, run.Out.find(last, from)));
    vt::Terminal terminal = Screen_(run, size.first, size.second, from);
    const vt::Screen& s = terminal.Current();
    // At 40 columns the title gives way to "q leave" at a word's end.
    std::string title = s.Row(0);
    EXPECT_EQ(title.substr(0, 37), size.first >= 46 ? " tolvreen: the sample issue, number 1"
                                                    : " tolvreen: the sample issue     q lea")
        << title;
    EXPECT_EQ(title.substr(title.size() - 7), "q leave") << title;
    for (int x = 0; x < size.first; x++) {
      ASSERT_EQ(s.At(x, 0).background, (vt::Colour{vt::Indexed, 4})) << "title, column " << x;
      ASSERT_EQ(s.At(x, size.second - 1).background, (vt::Colour{vt::Indexed, 7})) << "status, column " << x;
    }
    std::string bottom = s.Row(size.second - 1);
    EXPECT_EQ(bottom.substr(bottom.find("   lines"), 12), status) << size.first << " x " << size.second;
    // The text from line 72 on: every row fits, and together the rows hold
    // the lines' words in order.
    std::string shown, want;
    for (int row = 1; row < size.second - 1; row++) {
      std::string text = s.Row(row);
      ASSERT_LE(static_cast<int>(text.size()), size.first);
      std::istringstream words(text);
      std::string word;
      while (words >> word) shown += word + " ";
    }
    for (size_t i = 71; want.size() < shown.size() && i < lines.size(); i++) {
      std::istringstream words(lines[i]);
      std::string word;
      while (words >> word) want += word + " ";
    }
    EXPECT_EQ(shown, want.substr(0, shown.size())) << size.first << " x " << size.second;
    if (size.first == 40) {
      EXPECT_GT(shown.size(), 100u);
    }
  }
  ASSERT_EQ(write(run.Terminal, "q", 1), 1);
  FinishOnTerminal(&run);
  EXPECT_EQ(run.Status, 0);
}

// On a narrow terminal the centred lines are centred again and the rules
// cut, none wrapped; the bars keep the key hints that fit, q always.
TEST(ReaderTest, NarrowTerminals) {
  for (auto size : {std::pair<int, int>{40, 15}, std::pair<int, int>{50, 20}}) {
    int columns = size.first, rows = size.second;
    SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
    Members_ dir;
    TerminalRun run;
    StartOnTerminal(&run, dir.Path(), {"./READER.EXE"}, TerminalOptions(columns, rows, true, "truecolor"));
    ASSERT_TRUE(ReadUntil(&run, "\x1b[39;49m", 10));
    vt::Terminal terminal = Screen_(run, columns, rows, 0);
    const vt::Screen& s = terminal.Current();
    std::string title = s.Row(0);
    EXPECT_TRUE(title.substr(title.size() - 7) == "q leave" || title.substr(title.size() - 2) == " q")
        << title;
    EXPECT_EQ(title.find(" tolvreen: the sample issue"), 0u) << title;
    const std::string heading = "tolvreen: the sample issue, number 1";
    EXPECT_EQ(s.Row(1), std::string(static_cast<size_t>(columns - 36) / 2, ' ') + heading);
    EXPECT_EQ(s.Row(2), "");
    std::string name = s.Row(3);
    EXPECT_EQ(name.substr(name.find_first_not_of(' ')), "T O L V R E E N");
    EXPECT_EQ(s.Row(4), "");
    EXPECT_EQ(s.Row(5), std::string(static_cast<size_t>(columns), '-'));
    EXPECT_EQ(s.Row(6), "");
    EXPECT_EQ(s.Row(7), "In this issue");
    std::string status = s.Row(rows - 1);
    EXPECT_NE(status.find("lines 1-"), std::string::npos) << status;
    if (columns >= 50) {
      EXPECT_NE(status.find("PgUp PgDn"), std::string::npos) << status;
    }
    ASSERT_EQ(write(run.Terminal, "q", 1), 1);
    FinishOnTerminal(&run);
    EXPECT_EQ(run.Status, 0);
  }
}

// The reader's page reads at 80 and at 40 columns on a white and on a
// black background, in the normal and in the heavy look (b: THICK.COM's
// bold), with a word found and marked.
TEST(ReaderTest, ReadsOnBothBackgroundsInBothLooks) {
  for (int columns : {80, 40}) {
    SCOPED_TRACE(std::to_string(columns) + " columns");
    Members_ dir;
    TerminalRun run;
    StartOnTerminal(&run, dir.Path(), {"./READER.EXE"}, TerminalOptions(columns, 20, true, nullptr));
    const std::string drawn = "\x1b[39;49m";
    ASSERT_TRUE(ReadUntil(&run, "   lines ", 10));
    ASSERT_TRUE(ReadUntil(&run, drawn, 10, run.Out.find("   lines ")));
    for (const char* keys : {"", "b", "/issue\r"}) {
      SCOPED_TRACE(std::string("after \"") + keys + "\"");
      size_t from = run.Out.size();
      if (*keys) {
        ASSERT_EQ(write(run.Terminal, keys, strlen(keys)), static_cast<ssize_t>(strlen(keys)));
        // The page again; after the search its status line keeps f for
        // the next match, at 40 columns as well.
        const std::string status = *keys == 'b' ? "   lines " : "f next";
        ASSERT_TRUE(ReadUntil(&run, status, 10, from));
        ASSERT_TRUE(ReadUntil(&run, drawn, 10, run.Out.find(status, from)));
      }
      // From the start, so the bold the helper turned on is on the cells.
      vt::Terminal terminal = Screen_(run, columns, 20, 0);
      const vt::Screen& s = terminal.Current();
      EXPECT_EQ(s.At(1, 1).bold, *keys != 0) << "the heavy look";
      for (bool light : {true, false}) EXPECT_EQ(Unreadable(s, light), std::vector<std::string>{}) << light;
      bool marked = false;
      for (int y = 1; y < 19; y++) {
        for (int x = 0; x < columns; x++) marked = marked || s.At(x, y).background == vt::Colour{vt::Indexed, 7};
      }
      EXPECT_EQ(marked, std::string(keys) == "/issue\r") << "the word found is marked";
    }
    ASSERT_EQ(write(run.Terminal, "q", 1), 1);
    FinishOnTerminal(&run);
    EXPECT_EQ(run.Status, 0);
  }
}

// A section's number from the contents and Enter go to it; / finds a word,
// f its next match.
TEST(ReaderTest, GoesToASectionAndFindsAWord) {
  Members_ dir;
  TerminalRun run;
  StartOnTerminal(&run, dir.Path(), {"./READER.EXE"}, TerminalOptions(80, 25, true, "truecolor"));
  ASSERT_TRUE(ReadUntil(&run, "   lines ", 10));
  ASSERT_TRUE(ReadUntil(&run, "\x1b[39;49m", 10, run.Out.find("   lines ")));
  struct {
    std::string keys;
    std::string top;  // the first row of the page starts so
  } steps[] = {
      {"13\r", "13. When something goes wrong"}, {"/ferrolith\r", ""}, {"f", ""}, {"1\r", "1. Welcome"}};
  std::string previous;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.keys);
    size_t from = run.Out.size();
    ASSERT_EQ(write(run.Terminal, step.keys.data(), step.keys.size()),
              static_cast<ssize_t>(step.keys.size()));
    // The page again, after the prompt's screens: its status line.
    ASSERT_TRUE(ReadUntil(&run, "   lines ", 10, from));
    ASSERT_TRUE(ReadUntil(&run, "\x1b[39;49m", 10, run.Out.find("   lines ", from)));
    vt::Terminal terminal = Screen_(run, 80, 25, from);
    std::string row = terminal.Current().Row(1);
    if (step.top.empty()) {
      // The match at the top, or on the last page where that cannot be.
      bool found = false;
      for (int y = 1; y < 24; y++) {
        std::string lower = terminal.Current().Row(y);
        for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        found = found || lower.find("ferrolith") != std::string::npos;
      }
      EXPECT_TRUE(found) << row;
      EXPECT_NE(row, previous) << "the next match is further on";
    } else {
      EXPECT_EQ(row.substr(0, step.top.size()), step.top);
    }
    previous = row;
  }
  ASSERT_EQ(write(run.Terminal, "q", 1), 1);
  FinishOnTerminal(&run);
  EXPECT_EQ(run.Status, 0);
}

// Decodes sixel data with libsixel's sixel2png and reads the picture back
// with netpbm.
pictures::Image DecodeSixel(const std::string& sixel) {
  TempDir dir;
  WriteFile(dir / "picture.six", sixel);
  std::string command = "cd '" + dir.Path() +
                        "' && sixel2png -i picture.six -o picture.png && pngtopnm picture.png > picture.ppm";
  EXPECT_EQ(std::system(command.c_str()), 0)
      << command << " (sixel2png is in libsixel-bin, pngtopnm in netpbm)";
  std::string error;
  pictures::Image image;
  EXPECT_TRUE(pictures::ParsePpm(ReadFileText(dir / "picture.ppm"), &image, &error)) << error;
  return image;
}

// The terminal's answer to the device-attributes question decides: with
// sixel graphics (4) the picture comes as sixels, scaled by whole steps to
// fill the terminal and centred by the cell size it tells; without, in
// half blocks.
TEST(PictureTest, SendsSixelsWhereTheTerminalHasThem) {
  Members_ dir;
  pictures::Image source = Source("chick.ppm");
  for (bool sixel : {true, false}) {
    RunOptions options = TerminalOptions(100, 30, true, "truecolor");
    options.PixelsAcross = 100 * 8;  // cells of 8 x 16 pixels
    options.PixelsDown = 30 * 16;
    TerminalRun run;
    StartOnTerminal(&run, dir.Path(), {"./EIGHT.EXE"}, options);
    ASSERT_TRUE(ReadUntil(&run, "\x1b[c", 10)) << "asks for the device attributes";
    const char* answer = sixel ? "\x1b[?62;4;22c" : "\x1b[?62;22c";
    ASSERT_EQ(write(run.Terminal, answer, strlen(answer)), static_cast<ssize_t>(strlen(answer)));
    size_t asked = run.Out.find("\x1b[c");
    if (!sixel) {
      ASSERT_TRUE(ReadUntil(&run, UpperHalf, 10, asked));
      EXPECT_EQ(run.Out.find("\x1bP", asked), std::string::npos);
    } else {
      ASSERT_TRUE(ReadUntil(&run, "\x1b\\", 10, asked));
      size_t start = run.Out.find("\x1bP", asked);
      ASSERT_NE(start, std::string::npos);
      // Scaled by 2, the largest whole step that 800 x 464 pixels (a row
      // kept free) hold: 80 x 25 cells of 8 x 16 pixels, in the middle of
      // 100 x 30.
      EXPECT_EQ(run.Out.substr(start - 7, 7), "\x1b[3;11H");
      std::string data = run.Out.substr(start, run.Out.find("\x1b\\", start) + 2 - start);
      pictures::Image shown = DecodeSixel(data);
      ASSERT_EQ(shown.Width, 640);
      ASSERT_EQ(shown.Height, 400);
      int wrong = 0;
      for (size_t i = 0; i < shown.Pixels.size(); i++) {
        const pictures::Rgb& a = shown.Pixels[i];
        const pictures::Rgb& b = source.Pixels[(i / 640 / 2) * 320 + i % 640 / 2];
        // Sixel colours are percentages: each channel within half a
        // percent and the rounding of the decoder.
        if (std::abs(a.Red - b.Red) > 3 || std::abs(a.Green - b.Green) > 3 || std::abs(a.Blue - b.Blue) > 3)
          wrong++;
      }
      EXPECT_EQ(wrong, 0) << "pixels that differ from the source";
      EXPECT_EQ(run.Out.find(UpperHalf, asked), std::string::npos) << "no half blocks beside the sixels";
    }
    ASSERT_EQ(write(run.Terminal, "x", 1), 1);
    FinishOnTerminal(&run);
    EXPECT_EQ(run.Status, 0);
  }
}

// Reads what the program writes for up to `milliseconds`; true once
// `until` has come.
bool Within(TerminalRun* run, const std::string& until, int milliseconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (run->Out.find(until) == std::string::npos) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
            .count());
    if (left <= 0) return false;
    pollfd p = {run->Terminal, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char piece[65536];
    ssize_t n = read(run->Terminal, piece, sizeof piece);
    if (n <= 0) return false;
    run->Out.append(piece, static_cast<size_t>(n));
  }
  return true;
}

// The terminal's answer to the device-attributes question is never a key:
// missing, late, broken or with numbers past any range, it is read and
// dropped, and the picture shows its full time (five seconds).
struct AnswerCase {
  const char* name;
  int delay;           // milliseconds after the question
  std::string answer;  // none: no answer at all
  bool sixel;          // the picture comes as sixels
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class AnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerTest, IsNeverAKey) {
  const AnswerCase& c = GetParam();
  Members_ dir;
  RunOptions options = TerminalOptions(100, 30, true, "truecolor");
  TerminalRun run;
  StartOnTerminal(&run, dir.Path(), {"./EIGHT.EXE"}, options);
  ASSERT_TRUE(ReadUntil(&run, "\x1b[c", 10));
  if (c.delay > 0) usleep(static_cast<useconds_t>(c.delay * 1000));
  if (!c.answer.empty()) {
    ASSERT_EQ(write(run.Terminal, c.answer.data(), c.answer.size()), static_cast<ssize_t>(c.answer.size()));
  }
  ASSERT_TRUE(ReadUntil(&run, c.sixel ? "\x1b\\" : UpperHalf, 10)) << run.Out.substr(0, 200);
  EXPECT_FALSE(Within(&run, "\x1b[?1049l", 3000)) << "the picture ended early";
  FinishOnTerminal(&run);
  EXPECT_FALSE(run.TimedOut);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out.find("\x1bP") != std::string::npos, c.sixel);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerTest,
    ::testing::Values(AnswerCase{"Missing", 0, "", false}, AnswerCase{"Late", 700, "\x1b[?62;4;22c", false},
                      AnswerCase{"Broken", 0, std::string("\x1b[?\xff\0zz", 7), false},
                      AnswerCase{"LateAndBroken", 700, std::string("\x1b[?\xff\0zz", 7), false},
                      AnswerCase{"HugeNumbers", 0, "\x1b[?99999999999;4c", true}),
    [](const ::testing::TestParamInfo<AnswerCase>& test) { return test.param.name; });

// Keys typed while the answer is awaited do not hold back the first draw,
// and the first of them still ends the picture.
TEST(PictureTest, KeysDoNotHoldBackTheFirstDraw) {
  Members_ dir;
  TerminalRun run;
  StartOnTerminal(&run, dir.Path(), {"./EIGHT.EXE"}, TerminalOptions(100, 30, true, "truecolor"));
  ASSERT_TRUE(ReadUntil(&run, "\x1b[c", 10));
  bool drawn = false;
  for (int i = 0; i < 12 && !drawn; i++) {
    ASSERT_EQ(write(run.Terminal, "x", 1), 1);
    drawn = Within(&run, UpperHalf, 100);
  }
  EXPECT_TRUE(drawn) << "drawn while keys kept coming, every 100 ms";
  EXPECT_TRUE(ReadUntil(&run, "\x1b[?1049l", 2)) << "the first key ends the picture";
  FinishOnTerminal(&run);
  EXPECT_EQ(run.Status, 0);
}

}  // namespace
