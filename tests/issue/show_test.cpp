// The whole POSIX show, unattended, under a pseudo-terminal: the pictures'
// screens are captured and compared with the pictures' sources, the
// reader's page with the issue's text. And the programs under a terminal
// that sends keys and signals: they always give the terminal back.
#include <gtest/gtest.h>

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "issue/tools/files.h"
#include "issue/tools/pictures.h"
#include "tests/issue/vt.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/show.h"

namespace {

namespace fs = std::filesystem;

const std::string Members = SHOW_MEMBERS_DIR;
const char UpperHalf[] = "\xe2\x96\x80";

pictures::Image Source(const std::string& name) {
  std::string bytes, error;
  pictures::Image image;
  EXPECT_TRUE(files::Read(std::string(ISSUE_BUILD_DIR) + "/" + name, &bytes, &error)) << error;
  EXPECT_TRUE(pictures::ParsePpm(bytes, &image, &error)) << error;
  return image;
}

int Rgb(const pictures::Rgb& p) { return (p.Red << 16) | (p.Green << 8) | p.Blue; }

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

double Distance(int a, int b) {
  double dr = ((a >> 16) & 255) - ((b >> 16) & 255);
  double dg = ((a >> 8) & 255) - ((b >> 8) & 255);
  double db = (a & 255) - (b & 255);
  return std::sqrt(dr * dr + dg * dg + db * db);
}

// The reader's text as lines.
std::vector<std::string> IssueLines() {
  std::string bytes, error;
  EXPECT_TRUE(files::Read(Members + "/R7.BIN", &bytes, &error)) << error;
  std::vector<std::string> lines;
  for (size_t i = 0; i + 78 <= bytes.size(); i += 78) {
    lines.push_back(bytes.substr(i + 1, static_cast<unsigned char>(bytes[i])));
    while (!lines.back().empty() && lines.back().back() == ' ') lines.back().pop_back();
  }
  return lines;
}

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
  RunOptions options = {.NoInput = !keys, .Columns = columns, .Rows = rows,
                        .Environment = {"TERM=xterm-256color"}, .Unset = {"NO_COLOR"}};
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
  for (int row = 1; row <= 98; row++) EXPECT_EQ(page.Row(row), lines[static_cast<size_t>(row - 1)]) << "row " << row;
  size_t used = lines.size();
  while (used > 1 && lines[used - 1].empty()) used--;
  std::string status = " page 1 of " + std::to_string((used + 97) / 98) + "   lines 1-98 of " + std::to_string(used) + " ";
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
  StartOnTerminal(&run, dir.Path(), {std::string("./") + c.program}, TerminalOptions(100, 30, true, "truecolor"));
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

INSTANTIATE_TEST_SUITE_P(
    Cases, ExitTest,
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
                      ExitCase{"PictureInterrupted", "EIGHT.EXE", nullptr, SIGINT}),
    [](const ::testing::TestParamInfo<ExitCase>& test) { return test.param.name; });

}  // namespace
