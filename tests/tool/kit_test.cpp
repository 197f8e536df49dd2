// The maker's commands (new, text, picture) run as a program: what each
// refuses, with its message, and that a refusal writes nothing; and the
// progress line of long work, on a terminal and nowhere else.
#include <png.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "tests/tool/support.h"

namespace {

// Writes an 8-bit RGBA PNG of `width` x `height`; `colour(x, y)` gives each
// pixel as 0xRRGGBBAA.
void WritePng(const std::string& path, int width, int height, const std::function<uint32_t(int, int)>& colour) {
  FILE* file = std::fopen(path.c_str(), "wb");
  // ASSERT returns from this helper alone, so a file that cannot be opened fails the test but does
  // not end the caller.
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // One buffer serves every row. Its four bytes a pixel must agree with the 8-bit RGBA header set
  // above, since libpng takes the row's length from that header.
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      uint32_t c = colour(x, y);
      // The highest byte goes first: k = 0 shifts by 24 and gives red, k = 3 shifts by 0 and gives
      // alpha, so 0x336699FF is stored as 33 66 99 FF.
      for (int k = 0; k < 4; k++) row[static_cast<size_t>(x) * 4 + static_cast<size_t>(k)] = static_cast<uint8_t>(c >> (24 - 8 * k));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

std::string Repeat(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; i++) text += line;
  return text;
}

// Runs in `folder`, so the tests can pass bare names such as in.txt, and the messages they expect
// carry those names without a path. `args` is taken by value because the program's own path is put
// in front of it.
RunResult Tool(const std::string& folder, std::vector<std::string> args) {
  args.insert(args.begin(), FERROLITH_PATH);
  RunOptions options;
  options.NoInput = true;
  options.CaptureErrors = true;
  return RunProgram(folder, args, options);
}

// Each row makes its inputs in a fresh folder, runs one command there and compares the folder
// before and after. In the table status 1 goes with an input or output that is refused, 2 with a
// command line that is.
TEST(MakersCommands, RefuseWithTheirReasonAndWriteNothing) {
  struct Case {
    std::string Name;
    std::function<void(const TempDir&)> Make;  // the inputs, in the run's folder
    std::vector<std::string> Args;             // the output is always OUT
    std::string Error;
    int Status;
  };
  // The returned function runs only later, from the loop, so it keeps its own copy of the bytes; a
  // reference to the parameter would dangle by then.
  auto text = [](const std::string& bytes) { return [bytes](const TempDir& d) { WriteFile(d / "in.txt", bytes); }; };
  auto picture = [](int w, int h, std::function<uint32_t(int, int)> c) {
    return [w, h, c](const TempDir& d) { WritePng(d / "in.png", w, h, c); };
  };
  // Full alpha and a single colour leave the size as the only ground for refusing the 640 x 480
  // picture.
  auto opaque = [](int, int) { return 0x336699FFu; };
  const std::string title = "The title\n";
  const Case cases[] = {
      {"euro sign", text(title + "Prix: 5 \xE2\x82\xAC\n"), {"text", "in.txt", "-o", "OUT"},
       "in.txt: line 2, column 9: '\xE2\x82\xAC' (U+20AC) is not in the DOS character set (code page 437)", 1},
      {"Latin-1, not UTF-8", text("Caf\xE9\n"), {"text", "in.txt", "-o", "OUT"},
       "in.txt: line 1, column 4: byte 0xE9 is not UTF-8", 1},
      {"a glyph the code page keeps among its control bytes", text("smile \xE2\x98\xBA\n"), {"text", "in.txt", "-o", "OUT"},
       "in.txt: line 1, column 7: '\xE2\x98\xBA' (U+263A) is not in the DOS character set", 1},
      {"a control character", text("bell \a\n"), {"text", "in.txt", "-o", "OUT"},
       "in.txt: line 1, column 6: the control character U+0007 has no place in a text", 1},
      {"more lines than records", text(Repeat("a line\n", 761)), {"text", "in.txt", "-o", "OUT"},
       "in.txt: line 761, column 1: the text runs past the reader's 760 lines", 1},
      {"wrapped lines past the records", text(Repeat(Repeat("word ", 20) + "\n", 380) + "x\n"), {"text", "in.txt", "-o", "OUT"},
       "in.txt: line 381, column 1: the text runs past the reader's 760 lines", 1},
      {"a note past what the readers keep", text(Repeat(Repeat("n", 99) + "\n", 21)), {"text", "--note", "in.txt", "-o", "OUT"},
       "in.txt: line 21, column 29: the note runs past the 2048 bytes and 400 lines", 1},
      {"a note of more lines", text(Repeat("\n", 401)), {"text", "--note", "in.txt", "-o", "OUT"},
       "in.txt: line 401, column 1: the note runs past", 1},
      {"a picture of another size", picture(640, 480, opaque), {"picture", "in.png", "-o", "OUT"},
       "in.png: the picture is 640 x 480; the picture programs show 320 x 200 pixels of at most 256 colours, none "
       "transparent. ImageMagick converts it: convert 'in.png' -background black -flatten -resize '320x200!' "
       "-colors 256 PNG8:picture.png",
       1},
      {"a picture of more colours", picture(320, 200, [](int x, int y) { return static_cast<uint32_t>((x * 200 + y) << 8 | 0xFF); }),
       {"picture", "in.png", "-o", "OUT"}, "in.png: the picture is 320 x 200 with more than 256 colours;", 1},
      {"a picture with transparent pixels", picture(320, 200, [](int x, int) { return x < 10 ? 0x00000000u : 0xFFFFFFFFu; }),
       {"picture", "in.png", "-o", "OUT"}, "in.png: the picture is 320 x 200 with transparent pixels;", 1},
      {"not a PNG", text("GIF89a"), {"picture", "in.txt", "-o", "OUT"}, "in.txt: not a PNG file that libpng reads", 1},
      {"an output that is a link", [](const TempDir& d) { WriteFile(d / "in.txt", "t\n"); symlink("elsewhere", (d / "OUT").c_str()); },
       {"text", "in.txt", "-o", "OUT"}, "OUT: is a symbolic link; only a regular file is replaced", 1},
      {"new into a folder that is not empty", [](const TempDir& d) { WriteFile(d / "OUT", "mine"); },
       {"new", "."}, ".: exists and is not empty; new writes only into a new or empty folder", 1},
      {"new for a target not carried", [](const TempDir&) {}, {"new", "-t", "amiga", "OUT"},
       "unknown target 'amiga' (this ferrolith carries the sample issue for posix", 2},
      {"text without an output", text("t\n"), {"text", "in.txt"}, "text needs -o OUT (see 'ferrolith text --help')", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    c.Make(dir);
    // Taken after Make, so the row's own inputs count as already there.
    std::set<std::string> before = FolderEntries(dir.Path());
    // The list of names cannot show a file overwritten in place, so the content of OUT is kept as
    // well; one row starts with "mine" in it.
    std::string old = ReadFileText(dir / "OUT");
    RunResult run = Tool(dir.Path(), c.Args);
    EXPECT_EQ(run.Status, c.Status);
    // A search, not an equality: several rows give only the beginning of a longer message.
    EXPECT_NE(run.Err.find("ferrolith: " + c.Error), std::string::npos) << run.Err;
    // The reason must be the only line, so a usage text or a library's own warning beside it fails
    // the row.
    EXPECT_EQ(Lines(run.Err).size(), 1u) << run.Err;
    // Nothing new, and what was there as it was.
    EXPECT_EQ(FolderEntries(dir.Path()), before);
    EXPECT_EQ(ReadFileText(dir / "OUT"), old);
  }
}

TEST(MakersCommands, TakeWhatTheProgramsShowExactly) {
  TempDir dir;
  // 320 x 200 of 256 colours, every pixel its own of them in a pattern.
  auto colour = [](int x, int y) { return static_cast<uint32_t>(((x + 3 * y) % 256) * 0x010101u) << 8 | 0xFF; };
  // The value (x + 3y) % 256 is used for red, green and blue alike, so pixel (1, 2) is 0x070707FF.
  // A row is 320 wide and so runs through all 256 greys: the picture has exactly as many colours
  // as are allowed.
  WritePng(dir / "in.png", 320, 200, colour);
  ASSERT_EQ(Tool(dir.Path(), {"picture", "in.png", "-o", "OUT.LBM"}).Status, 0);
  // Back to PNG through new's own path is the round trip the installed
  // tool's test takes; here the LBM's body is looked at by an independent
  // decoder.
  RunOptions quiet;
  quiet.CaptureErrors = true;
  RunResult ppm = RunProgram(dir.Path(), {ILBMTOPPM, "OUT.LBM"}, quiet);
  ASSERT_EQ(ppm.Status, 0);
  // The pixels are the last 192000 bytes, so whatever stands before them is the header, and the
  // comparison below demands exactly that text. For an output that is too short the subtraction
  // wraps to a huge count, compare takes the whole output instead, and the test stops before any
  // pixel is indexed.
  size_t pixels = ppm.Out.size() - 320 * 200 * 3;
  ASSERT_EQ(ppm.Out.compare(0, pixels, "P6\n320 200\n255\n"), 0);
  for (int y = 0; y < 200; y++) {
    for (int x = 0; x < 320; x++) {
      uint32_t want = colour(x, y) >> 8;
      size_t at = pixels + static_cast<size_t>(y * 320 + x) * 3;
      // Each char passes through uint8_t first: where char is signed, a byte of 0x80 or more would
      // otherwise spread ones over the higher bits.
      uint32_t got = static_cast<uint32_t>(static_cast<uint8_t>(ppm.Out[at])) << 16 |
                     static_cast<uint32_t>(static_cast<uint8_t>(ppm.Out[at + 1])) << 8 |
                     static_cast<uint8_t>(ppm.Out[at + 2]);
      // ASSERT, so that a shifted picture gives one failure and not up to 64000.
      ASSERT_EQ(got, want) << x << "," << y;
    }
  }
  // Accented letters become their code page 437 bytes; a long line wraps
  // between words.
  WriteFile(dir / "in.txt", "Ça va, très bien\n" + Repeat("word ", 20) + "\n");
  ASSERT_EQ(Tool(dir.Path(), {"text", "in.txt", "-o", "R7.BIN"}).Status, 0);
  Bytes records = ReadFile(dir / "R7.BIN");
  // The file has its full 760 records of 78 bytes however short the text is.
  ASSERT_EQ(records.size(), 760u * 78u);
  // A record begins with its length, here 16 for the sixteen characters, and the code page needs
  // one byte for each where UTF-8 needs two for an accented letter. The literal is split after
  // \x80 because the "a" would be read as another hex digit.
  EXPECT_EQ(std::string(records.begin(), records.begin() + 17), std::string("\x10\x80" "a va, tr\x8A" "s bien", 17));
  EXPECT_EQ(records[78], 74);  // fifteen words and their blanks, then the rest
  // The second record holds 15 * 5 - 1 = 74 characters, as the blank at the break is dropped; a
  // sixteenth word would need 79, more than a record holds. The five words left make 5 * 5 - 1 =
  // 24.
  EXPECT_EQ(records[156], 24);
  WriteFile(dir / "note.txt", "Ça\n\tva\n");
  ASSERT_EQ(Tool(dir.Path(), {"text", "--note", "note.txt", "-o", "TEXT.PAS"}).Status, 0);
  // A note has neither length bytes nor padding: the tab becomes eight blanks and each line ends
  // in CR LF.
  EXPECT_EQ(ReadFileText(dir / "TEXT.PAS"), "\x80" "a\r\n        va\r\n");
}

// A member whose copy takes more than the half second: the tool writes it
// into a pipe that is read only after a pause.
class Progress : public testing::Test {
 protected:
  // The size is far more than a pipe buffers, so the tool blocks until the reader starts. 8 << 20
  // bytes is also what the progress line must show as 8.0 MiB.
  void SetUp() override {
    Bytes big(8 << 20, 'x');
    WriteFile(Dir / "issue.exe", BuildLauncherFile(DefaultDataFileBase, {{"BIG", "DAT", big}}));
  }
  // `errors` stands before the pipe so that a redirection in it applies to the tool and not to the
  // reader. The shell's status is that of the reading side, the last command in the pipe.
  std::string Command(const std::string& options, const std::string& errors = "") {
    return std::string(FERROLITH_PATH) + " extract " + options + " -O issue.exe BIG.DAT" + errors +
           " | (sleep 1; cat >/dev/null)";
  }
  TempDir Dir;
};

TEST_F(Progress, ShowsInPlaceOnATerminalAndIsClearedAtTheEnd) {
  TerminalRun run;
  // The member itself goes down the pipe to /dev/null, so what the terminal receives is the tool's
  // standard error.
  StartOnTerminal(&run, Dir.Path(), {"/bin/sh", "-c", Command("")});
  FinishOnTerminal(&run);
  ASSERT_EQ(run.Status, 0) << run.Out;
  size_t shown = run.Out.find("\rferrolith: extracting from issue.exe: ");
  ASSERT_NE(shown, std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find(" of 8.0 MiB (", shown), std::string::npos) << run.Out;
  // The escape erases to the end of the line, so a shorter update leaves nothing of a longer one
  // behind it.
  EXPECT_NE(run.Out.find("%)\x1b[K", shown), std::string::npos) << run.Out;
  // The line goes at the end: the last thing written clears it.
  EXPECT_EQ(run.Out.substr(run.Out.size() - 4), "\r\x1b[K");
}

TEST_F(Progress, NeverUnderQuietNorOffATerminal) {
  TerminalRun quiet;
  StartOnTerminal(&quiet, Dir.Path(), {"/bin/sh", "-c", Command("-q")});
  FinishOnTerminal(&quiet);
  EXPECT_EQ(quiet.Status, 0);
  EXPECT_EQ(quiet.Out, "");
  // Standard error a file, the same slow work.
  TerminalRun piped;
  // Everything but standard error is as in the terminal test, so it is the redirection of that one
  // stream that must silence the line.
  StartOnTerminal(&piped, Dir.Path(), {"/bin/sh", "-c", Command("", " 2>errors")});
  FinishOnTerminal(&piped);
  EXPECT_EQ(piped.Status, 0);
  EXPECT_EQ(piped.Out, "");
  EXPECT_EQ(ReadFileText(Dir / "errors"), "");
}

}  // namespace
