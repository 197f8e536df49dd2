// The issue's Windows programs on Wine's console in a terminal. Wine's
// console takes the virtual-terminal mode when asked and still writes the
// sequences out as characters, so the programs must find that out and draw
// through the console functions: the reader's pages read whole, the
// pictures draw in the console's 16 colours, no sequence of theirs shows,
// and the console's screen and colours come back at the end; and the
// launcher's credits in its own colours after a program that left the
// console red. Wine draws its console on the terminal with sequences of its
// own, which the test terminal (tests/issue/vt.h) reads back as cells.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>

#include "memberstore/datafile.h"
#include "tests/issue/sources.h"
#include "tests/issue/vt.h"
#include "tests/support/datafile.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/show.h"
#include "tests/windows/wine.h"

namespace {

namespace fs = std::filesystem;

const char UpperHalf[] = "\xe2\x96\x80";

// A folder with the members the issue's programs read and start.
void Members(const TempDir& dir) {
  for (const std::string& name : ShowOrder) {
    bool program = std::find(ShowPrograms.begin(), ShowPrograms.end(), name) != ShowPrograms.end();
    fs::copy_file(fs::path(program ? WINDOWS_SHOW_MEMBERS_DIR : SHOW_MEMBERS_DIR) / name, dir / name);
  }
}

RunOptions OnTerminal() { return InPrefix({.Columns = 80, .Rows = 25, .Environment = {"TERM=xterm"}}); }

// What the program drew so far, as the terminal shows it.
struct Console {
  TerminalRun run;
  vt::Terminal terminal{80, 25};
  size_t fed = 0;

  void Feed() {
    terminal.Feed(run.Out.substr(fed));
    fed = run.Out.size();
  }
  // Reads until the screen shows what `shown` looks for; false when
  // `seconds` pass first or the program ends.
  bool WaitFor(const std::function<bool(const vt::Screen&)>& shown, int seconds = 30) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      Feed();
      if (shown(terminal.Current())) return true;
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p = {run.Terminal, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char piece[65536];
      ssize_t n = read(run.Terminal, piece, sizeof piece);
      if (n <= 0) return false;
      run.Out.append(piece, static_cast<size_t>(n));
    }
  }
  void Keys(const std::string& keys) {
    ASSERT_EQ(write(run.Terminal, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
};

bool Contains(const vt::Screen& s, int row, const std::string& text) {
  return s.Row(row).find(text) != std::string::npos;
}

// Whether rows 1 to 23 show the issue's lines from `first` on, a page of
// the reader. Wine sends a screen to the terminal in several writes, so a
// test that sees one row of a new screen waits for the rest of it before
// it reads the rows.
bool ShowsPage(const vt::Screen& s, const std::vector<std::string>& lines, size_t first) {
  for (int row = 1; row <= 23; row++) {
    if (s.Row(row) != lines[first + static_cast<size_t>(row - 1)]) return false;
  }
  return true;
}

// The program's own sequences, which would show had they reached Wine's
// console as characters (Wine's own drawing uses none of them), and the
// escape character's own glyph in code page 437.
void ExpectNoSequenceOfTheProgram(const std::string& out) {
  for (const char* sequence : {"[38;2;", "[48;2;", "[38;5;", "[39;49m", "[?1049", "[2J", "\u2190["})
    EXPECT_EQ(out.find(sequence), std::string::npos) << sequence;
}

// The reader under the console's command interpreter, which writes a word
// of its own after it in the colours the reader left.
TEST(WindowsConsole, TheReadersPagesReadWholeAndTheColoursComeBack) {
  TempDir dir;
  Members(dir);
  Console c;
  StartOnTerminal(&c.run, dir.Path(), {WINE_EXECUTABLE, "cmd", "/c", ".\\READER.EXE & echo after"},
                  OnTerminal());
  std::vector<std::string> lines = sources::IssueLines(SHOW_MEMBERS_DIR);
  ASSERT_TRUE(c.WaitFor([](const vt::Screen& s) { return Contains(s, 24, "PgDn Home End"); })) << c.run.Out;
  // The rows below tell which differ if the page never comes whole.
  c.WaitFor([&](const vt::Screen& s) { return ShowsPage(s, lines, 0); });
  const vt::Screen& page = c.terminal.Current();
  EXPECT_TRUE(Contains(page, 0, "tolvreen: the sample issue")) << page.Row(0);
  for (int row = 1; row <= 23; row++)
    EXPECT_EQ(page.Row(row), lines[static_cast<size_t>(row - 1)]) << "row " << row;
  EXPECT_EQ(page.Row(24).substr(0, 11), " page 1 of ");
  // The bars in the console's colours: white on blue, black on light grey.
  EXPECT_EQ(page.At(1, 0).foreground, (vt::Colour{vt::Indexed, 15}));
  EXPECT_EQ(page.At(1, 0).background, (vt::Colour{vt::Indexed, 4}));
  EXPECT_EQ(page.At(1, 24).foreground, (vt::Colour{vt::Indexed, 0}));
  EXPECT_EQ(page.At(1, 24).background, (vt::Colour{vt::Indexed, 7}));

  // Page Down: the next 23 lines.
  c.Keys("\x1b[6~");
  ASSERT_TRUE(c.WaitFor([](const vt::Screen& s) { return Contains(s, 24, " page 2 of "); })) << c.run.Out;
  c.WaitFor([&](const vt::Screen& s) { return ShowsPage(s, lines, 23); });
  for (int row = 1; row <= 23; row++)
    EXPECT_EQ(c.terminal.Current().Row(row), lines[static_cast<size_t>(row + 22)]) << "row " << row;

  // The author's note, in the heavy look: the text in the bright colour.
  c.Keys("n");
  ASSERT_TRUE(c.WaitFor([](const vt::Screen& s) { return Contains(s, 0, "the author's note"); }))
      << c.run.Out;
  c.WaitFor([](const vt::Screen& s) { return Contains(s, 1, "A note from the author"); });
  EXPECT_TRUE(Contains(c.terminal.Current(), 1, "A note from the author")) << c.terminal.Current().Row(1);
  c.Keys("b");
  ASSERT_TRUE(c.WaitFor([](const vt::Screen& s) {
    return s.At(0, 1).foreground == vt::Colour{vt::Indexed, 15};
  })) << c.run.Out;

  // Leaving: the screen the console had, and its colours.
  c.Keys("q");
  c.Keys("q");
  ASSERT_TRUE(c.WaitFor([](const vt::Screen& s) {
    for (int row = 0; row < s.rows; row++) {
      if (s.Row(row) == "after") return true;
    }
    return false;
  })) << c.run.Out;
  FinishOnTerminal(&c.run, 30);
  c.Feed();
  EXPECT_EQ(c.run.Status, 0);
  const vt::Screen& last = c.terminal.Current();
  for (int row = 0; row < last.rows; row++) {
    EXPECT_FALSE(Contains(last, row, "tolvreen")) << "the reader's page stayed on row " << row;
    if (last.Row(row) != "after") continue;
    EXPECT_EQ(last.At(0, row).foreground, vt::Colour()) << "the bright colour stayed";
    EXPECT_EQ(last.At(0, row).background, vt::Colour());
  }
  ExpectNoSequenceOfTheProgram(c.run.Out);
}

// A program may leave the console in any colour: the credits after it start
// in the launcher's own white all the same, their first dot in the colour
// of "k3" after it, not in the red the reader left.
TEST(WindowsConsole, TheCreditsAfterAProgramStartInTheLaunchersOwnColours) {
  TempDir dir;
  Bytes red = ReadFile(WINDOWS_FIXTURES_DIR "/RED.EXE");
  std::vector<TestMember> members = SmallShowMembers(
      [&](const std::string& file) { return file == "READER.EXE" ? std::string(red.begin(), red.end()) : "MZ"; }, 100);
  Bytes file = BuildLauncherFile(DefaultDataFileBase, members);
  Bytes image = ReadFile(WINDOWS_LAUNCHER_IMAGE);
  std::copy(image.begin(), image.end(), file.begin());
  WriteFile(dir / "tolvreen.exe", file, 0755);
  Console c;
  StartOnTerminal(&c.run, dir.Path(), {WINE_EXECUTABLE, "tolvreen.exe", "x"}, OnTerminal());
  ASSERT_TRUE(c.WaitFor([](const vt::Screen& s) { return Contains(s, 0, ".[k3] vorne programmed that"); }))
      << c.run.Out;
  FinishOnTerminal(&c.run, 30);
  c.Feed();
  EXPECT_EQ(c.run.Status, 0);
  const vt::Screen& credits = c.terminal.Current();
  EXPECT_EQ(credits.At(0, 0).foreground, credits.At(2, 0).foreground);
  EXPECT_FALSE(credits.At(0, 0).foreground == credits.At(1, 0).foreground);
}

// Without colours the bars are in reverse video, the console's own colours
// swapped.
TEST(WindowsConsole, WithoutColoursTheBarsAreInReverseVideo) {
  TempDir dir;
  Members(dir);
  Console c;
  RunOptions options = OnTerminal();
  options.Environment.push_back("NO_COLOR=1");
  StartOnTerminal(&c.run, dir.Path(), InWine(dir.Path(), "READER.EXE"), options);
  ASSERT_TRUE(c.WaitFor([](const vt::Screen& s) { return Contains(s, 24, "PgDn Home End"); })) << c.run.Out;
  const vt::Screen& page = c.terminal.Current();
  for (int row : {0, 24}) {
    EXPECT_EQ(page.At(1, row).foreground, (vt::Colour{vt::Indexed, 0})) << "row " << row;
    EXPECT_EQ(page.At(1, row).background, (vt::Colour{vt::Indexed, 7})) << "row " << row;
  }
  EXPECT_EQ(page.At(0, 1).background, vt::Colour());
  c.Keys("q");
  FinishOnTerminal(&c.run, 30);
  EXPECT_EQ(c.run.Status, 0);
  ExpectNoSequenceOfTheProgram(c.run.Out);
}

// The classic colours of the PC's text screen, as Wine's console starts
// with them, in the terminal's order (black, red, green, yellow, blue,
// magenta, cyan, white; then the bright ones).
int Classic(int index) {
  static const int Colours[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                  0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                  0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  return Colours[index];
}

using sources::Distance;
using sources::Rgb;

// Each picture in half blocks of the console's 16 colours, every cell as
// near to the picture's pixels as those colours come, with its words below
// it; a key ends it, and the screen it covered comes back.
TEST(WindowsConsole, ThePicturesDrawInTheConsolesColours) {
  struct Case {
    const char* program;
    const char* source;
    const char* words;
  };
  for (const Case& k : {Case{"EIGHT.EXE", "chick.ppm", "tolvreen - the sample issue"},
                        Case{"82.EXE", "l3.ppm", "the end - see you in the next issue"}}) {
    SCOPED_TRACE(k.program);
    TempDir dir;
    Members(dir);
    Console c;
    StartOnTerminal(&c.run, dir.Path(), InWine(dir.Path(), k.program), OnTerminal());
    std::string words = k.words;
    ASSERT_TRUE(c.WaitFor([&](const vt::Screen& s) { return Contains(s, 24, words); })) << c.run.Out;
    const vt::Screen& s = c.terminal.Current();
    // As on a terminal of 80 x 25: 24 rows of 2 pixels hold 48 pixel rows,
    // and 76 columns from column 2 keep the 8:5 shape; the words centred
    // below.
    pictures::Image source = sources::Picture(ISSUE_BUILD_DIR, k.source);
    ASSERT_EQ(source.Pixels.size(), 320u * 200u);
    EXPECT_EQ(s.Row(24).find_first_not_of(' '), (80 - words.size()) / 2) << "centred";
    double shown = 0, nearest = 0;
    int cells = 0;
    for (int y = 0; y < 24; y++) {
      for (int x = 0; x < 76; x++) {
        const vt::Cell& cell = s.At(2 + x, y);
        ASSERT_EQ(cell.text, UpperHalf) << x << ", " << y;
        int sx = x * 320 / 76;
        int pixels[2] = {Rgb(source.Pixels[static_cast<size_t>((2 * y * 200 / 48) * 320 + sx)]),
                         Rgb(source.Pixels[static_cast<size_t>(((2 * y + 1) * 200 / 48) * 320 + sx)])};
        const vt::Colour* colours[2] = {&cell.foreground, &cell.background};
        for (int half = 0; half < 2; half++) {
          // Wine draws the console's black background as the default one.
          int index = colours[half]->kind == vt::Default ? (half == 0 ? 7 : 0) : colours[half]->value;
          ASSERT_NE(colours[half]->kind, vt::Direct);
          ASSERT_LT(index, 16);
          shown += Distance(Classic(index), pixels[half]);
          double best = 1e9;
          for (int i = 0; i < 16; i++) best = std::min(best, Distance(Classic(i), pixels[half]));
          nearest += best;
          cells++;
        }
      }
    }
    // Nearest as the eye weighs the channels, not by plain distance: on the
    // whole close to the plainly nearest (an eighth further off here), far
    // from any other choice.
    EXPECT_LE(shown / cells, 1.25 * nearest / cells) << "mean distance of the colours shown";
    EXPECT_EQ(s.At(1, 0).text, " ");
    EXPECT_EQ(s.At(78, 0).text, " ");

    c.Keys("x");
    FinishOnTerminal(&c.run, 30);
    c.Feed();
    EXPECT_EQ(c.run.Status, 0);
    for (int row = 0; row < 25; row++)
      EXPECT_EQ(c.terminal.Current().Row(row).find(UpperHalf), std::string::npos) << "the picture stayed";
    ExpectNoSequenceOfTheProgram(c.run.Out);
  }
}

}  // namespace
