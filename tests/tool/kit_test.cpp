// The maker's commands (new, text, picture) run as a program: what each
// refuses, with its message, and that a refusal writes nothing; and the
// progress line of long work, on a terminal and nowhere else.
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "tests/tool/support.h"

namespace {

// Writes an 8-bit RGBA PNG of `width` x `height`; `colour(x, y)` gives each
// pixel as 0xRRGGBBAA.
void WritePng(const std::string& path, int width, int height, const std::function<uint32_t(int, int)>& colour) {
  // ASSERT_NE leaves only this helper when the file cannot be opened; the calling test runs on,
  // already marked as failed.
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  // The three null pointers leave libpng its default handlers, and no setjmp is set here, so an
  // encoding error ends the process rather than coming back as a status.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // One buffer serves the whole picture: the loop below overwrites all its bytes for each row, and
  // png_write_row is done with them when it returns. At a width of 320 it holds 1280 bytes.
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      uint32_t c = colour(x, y);
      // The shift runs 24, 16, 8, 0, so the bytes fall in PNG's order of red, green, blue, alpha
      // whatever the machine's byte order: 0x336699FF is stored as 33 66 99 FF.
      for (int k = 0; k < 4; k++) row[static_cast<size_t>(x) * 4 + static_cast<size_t>(k)] = static_cast<uint8_t>(c >> (24 - 8 * k));
    }
    png_write_row(png, row.data());
  }
  // The order matters: png_write_end still writes through the FILE, and fclose hands over what
  // stdio has buffered. The tool opens the picture by its path afterwards and would find it cut
  // short if the file were still open.
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// A count of zero or less gives an empty string. The line is joined on as it is, so a caller that
// wants line ends puts them in `line`.
std::string Repeat(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; i++) text += line;
  return text;
}

// Runs the tool in `folder`, standard input from `input` (with none, from
// nothing).
RunResult Tool(const std::string& folder, std::vector<std::string> args, const std::string* input = nullptr) {
  // The arguments are taken by value, so putting the program's path in front leaves the caller's
  // list, often a table row, as it was.
  args.insert(args.begin(), FERROLITH_PATH);
  RunOptions options;
  if (input != nullptr) {
    // A null pointer, not an empty string, stands for no input, so a test can still hand the tool
    // an input of no bytes.
    options.Input = *input;
  } else {
    options.NoInput = true;
  }
  options.CaptureErrors = true;
  return RunProgram(folder, args, options);
}

// The address taken here stays valid for the whole run even when the caller passes a temporary,
// since Tool returns only after RunProgram has given its result.
RunResult ToolWith(const std::string& folder, std::vector<std::string> args, const std::string& input) {
  return Tool(folder, std::move(args), &input);
}

// Runs a table of refusals, each in a fresh folder: Make lays out the inputs, the folder is
// recorded, the tool runs there, and then the status, the lines of standard error and the folder
// are compared. A new refusal needs only a new row.
TEST(MakersCommands, RefuseWithTheirReasonAndWriteNothing) {
  struct Case {
    std::string Name;
    std::function<void(const TempDir&)> Make;  // the inputs, in the run's folder
    std::vector<std::string> Args;             // the output is always OUT
    // Each text is matched after the "ferrolith: " prefix and may stop short of the line's end,
    // but the number of lines must agree. Columns count characters from 1, and a malformed UTF-8
    // sequence counts as one: in "Prix: 5 " followed by the euro sign, the sign is at column 9.
    std::vector<std::string> Err;              // standard error, each line starting with its text
    // In this table 1 stands for an input or output that is refused, and 2 for a command line that
    // cannot be carried out: an unknown command or target, or a missing -o.
    int Status;
  };
  // The bytes are captured by value because the closure returned here runs later, in the loop,
  // when the argument is gone.
  auto text = [](const std::string& bytes) { return [bytes](const TempDir& d) { WriteFile(d / "in.txt", bytes); }; };
  // The size and the colour function are copied into the closure for the same reason; the PNG is
  // encoded only when the row's turn comes.
  auto picture = [](int w, int h, std::function<uint32_t(int, int)> c) {
    return [w, h, c](const TempDir& d) { WritePng(d / "in.png", w, h, c); };
  };
  // One colour at full alpha, so a row that uses it cannot be refused for its colours or for
  // transparency, only for its size, its words or its output.
  auto opaque = [](int, int) { return 0x336699FFu; };
  const std::string title = "The title\n";
  const std::string notInCp437 = "is not in the DOS character set (code page 437)";
  const Case cases[] = {
      {"euro sign", text(title + "Prix: 5 \xE2\x82\xAC\n"), {"text", "in.txt", "-o", "OUT"},
       {"in.txt: line 2, column 9: '\xE2\x82\xAC' (U+20AC) " + notInCp437 + "; --replace writes EUR",
        "in.txt: not written: 1 fault; --replace writes its nearest plain form"},
       1},
      {"every fault of a text at once, in its order",
       text("Caf\xE9 \xE2\x80\x9C" "bon\xE2\x80\x9D\nbell \a and \xE2\x98\x83\n\xE2\x97\x99 \xE2\x97\x8B\n"),
       {"text", "in.txt", "-o", "OUT"},
       {"in.txt: line 1, column 4: byte 0xE9 is not UTF-8; save the text as UTF-8",
        "in.txt: line 1, column 6: '\xE2\x80\x9C' (U+201C) " + notInCp437 + "; --replace writes \"",
        "in.txt: line 1, column 10: '\xE2\x80\x9D' (U+201D) " + notInCp437 + "; --replace writes \"",
        "in.txt: line 2, column 6: the control character U+0007 has no place in a text",
        "in.txt: line 2, column 12: '\xE2\x98\x83' (U+2603) " + notInCp437,
        "in.txt: line 3, column 1: '\xE2\x97\x99' (U+25D9) is the DOS character set's glyph for byte 10, which the "
        "text takes as a line end",
        "in.txt: line 3, column 3: '\xE2\x97\x8B' (U+25CB) is the DOS character set's glyph for byte 9, which the "
        "text takes as a tab",
        "in.txt: not written: 7 faults; --replace writes the nearest plain form of 2 of them"},
       1},
      // Each form UTF-8 forbids is one fault: overlong forms of two, three
      // and four bytes (the last of the euro sign), a surrogate, a code
      // past U+10FFFF.
      {"forms UTF-8 forbids",
       text("a \xC0\xA0 b \xE0\x80\xA0 c \xF0\x82\x82\xAC d \xED\xA0\x80 e \xF4\x90\x80\x80\n"),
       {"text", "in.txt", "-o", "OUT"},
       {"in.txt: line 1, column 3: byte 0xC0 is not UTF-8; save the text as UTF-8",
        "in.txt: line 1, column 7: byte 0xE0 is not UTF-8; save the text as UTF-8",
        "in.txt: line 1, column 11: byte 0xF0 is not UTF-8; save the text as UTF-8",
        "in.txt: line 1, column 15: byte 0xED is not UTF-8; save the text as UTF-8",
        "in.txt: line 1, column 19: byte 0xF4 is not UTF-8; save the text as UTF-8",
        "in.txt: not written: 5 faults"},
       1},
      {"what --replace finds no form for", text("a snowman \xE2\x98\x83 and \xE2\x80\x94\n"),
       {"text", "--replace", "in.txt", "-o", "OUT"},
       {"in.txt: line 1, column 11: '\xE2\x98\x83' (U+2603) " + notInCp437, "in.txt: not written: 1 fault"},
       1},
      {"a fault of the note with the note's own limit",
       text(Repeat(Repeat("n", 99) + "\n", 20) + "\xE2\x82\xAC" + Repeat("n", 98) + "\n"),
       {"text", "--note", "in.txt", "-o", "OUT"},
       {"in.txt: line 21, column 1: '\xE2\x82\xAC' (U+20AC)",
        "in.txt: line 21, column 29: the note runs past the 2048 bytes and 400 lines",
        "in.txt: not written: 2 faults; --replace writes the nearest plain form of 1 of them"},
       1},
      {"a control character", text("bell \a\n"), {"text", "in.txt", "-o", "OUT"},
       {"in.txt: line 1, column 6: the control character U+0007 has no place in a text",
        "in.txt: not written: 1 fault"},
       1},
      {"the last control character of the upper half", text("x \xC2\x9F\n"), {"text", "in.txt", "-o", "OUT"},
       {"in.txt: line 1, column 3: the control character U+009F has no place in a text",
        "in.txt: not written: 1 fault"},
       1},
      {"more lines than records", text(Repeat("a line\n", 761)), {"text", "in.txt", "-o", "OUT"},
       {"in.txt: line 761, column 1: the text runs past the reader's 760 lines", "in.txt: not written: 1 fault"}, 1},
      {"wrapped lines past the records", text(Repeat(Repeat("word ", 20) + "\n", 380) + "x\n"),
       {"text", "in.txt", "-o", "OUT"},
       {"in.txt: line 381, column 1: the text runs past the reader's 760 lines", "in.txt: not written: 1 fault"}, 1},
      // A line of words long enough that wrapping it whole, record by
      // record, would copy the rest of it each time.
      {"one line of four megabytes", text(title + Repeat("word ", 800000) + "\n"), {"text", "in.txt", "-o", "OUT"},
       {"in.txt: line 2, column 1: the text runs past the reader's 760 lines", "in.txt: not written: 1 fault"}, 1},
      {"a note past what the readers keep", text(Repeat(Repeat("n", 99) + "\n", 21)),
       {"text", "--note", "in.txt", "-o", "OUT"},
       {"in.txt: line 21, column 29: the note runs past the 2048 bytes and 400 lines", "in.txt: not written: 1 fault"},
       1},
      {"a note of more lines", text(Repeat("\n", 401)), {"text", "--note", "in.txt", "-o", "OUT"},
       {"in.txt: line 401, column 1: the note runs past", "in.txt: not written: 1 fault"}, 1},
      {"the text's output is its input", text(title), {"text", "in.txt", "-o", "in.txt"},
       {"in.txt: is the input; write the output to another file"}, 1},
      {"the text's output is its input through a link",
       [](const TempDir& d) {
         WriteFile(d / "in.txt", "t\n");
         // The link's target is relative and so resolves from the link's own folder. The two names
         // on the command line differ, so comparing them as strings would not show that they lead
         // to one file.
         symlink("in.txt", (d / "link.txt").c_str());
       },
       {"text", "link.txt", "-o", "in.txt"}, {"in.txt: is the input link.txt, the same file; write the output to another file"}, 1},
      {"the picture's output is its input", picture(320, 200, opaque), {"picture", "in.png", "-o", "in.png"},
       {"in.png: is the input; write the output to another file"}, 1},
      {"a picture of another size", picture(640, 480, opaque), {"picture", "in.png", "-o", "OUT"},
       {"in.png: the picture is 640 x 480; the picture programs show 320 x 200 pixels of at most 256 colours, none "
        "transparent. ImageMagick converts it: convert 'in.png' -background black -flatten -resize '320x200!' "
        "-colors 256 PNG8:picture.png"},
       1},
      {"a picture of more colours", picture(320, 200, [](int x, int y) { return static_cast<uint32_t>((x * 200 + y) << 8 | 0xFF); }),
       {"picture", "in.png", "-o", "OUT"}, {"in.png: the picture is 320 x 200 with more than 256 colours;"}, 1},
      {"a picture with transparent pixels", picture(320, 200, [](int x, int) { return x < 10 ? 0x00000000u : 0xFFFFFFFFu; }),
       {"picture", "in.png", "-o", "OUT"}, {"in.png: the picture is 320 x 200 with transparent pixels;"}, 1},
      {"words the picture programs cannot write", picture(320, 200, opaque),
       {"picture", "--title", "Le caf\xC3\xA9 \xE2\x98\xBA", "--words", "\xE2\x98\x83 \xE2\x80\x94", "in.png", "-o", "OUT"},
       {"in.png (its title and words): line 1, column 9: '\xE2\x98\xBA' (U+263A) is the DOS character set's glyph "
        "for byte 1, which the picture programs write as a blank",
        "in.png (its title and words): line 2, column 1: '\xE2\x98\x83' (U+2603) " + notInCp437,
        "in.png (its title and words): line 2, column 3: '\xE2\x80\x94' (U+2014) " + notInCp437 + "; --replace writes --",
        "in.png (its title and words): not written: 3 faults; --replace writes the nearest plain form of 2 of them"},
       1},
      {"words longer than the picture programs keep", picture(320, 200, opaque),
       {"picture", "--title", "A title", "--words", Repeat("words ", 85), "in.png", "-o", "OUT"},
       {"in.png (its title and words): the title and words are 518 bytes; the picture programs keep 512 bytes"}, 1},
      {"not a PNG", text("GIF89a"), {"picture", "in.txt", "-o", "OUT"}, {"in.txt: not a PNG file that libpng reads"}, 1},
      {"an output that is a link", [](const TempDir& d) { WriteFile(d / "in.txt", "t\n"); symlink("elsewhere", (d / "OUT").c_str()); },
       {"text", "in.txt", "-o", "OUT"}, {"OUT: is a symbolic link; only a regular file is replaced"}, 1},
      {"new into a folder that is not empty", [](const TempDir& d) { WriteFile(d / "OUT", "mine"); },
       {"new", "."}, {".: exists and is not empty; new writes only into a new or empty folder"}, 1},
      {"new for a target not carried", [](const TempDir&) {}, {"new", "-t", "amiga", "OUT"},
       {"unknown target 'amiga' (this ferrolith carries the sample issue for posix"}, 2},
      {"text without an output", text("t\n"), {"text", "in.txt"}, {"text needs -o OUT (see 'ferrolith text --help')"}, 2},
      {"a command mistyped", [](const TempDir&) {}, {"pakc"},
       {"unknown command 'pakc'; did you mean 'pack'? (see 'ferrolith --help')"}, 2},
      {"help for a command mistyped", [](const TempDir&) {}, {"help", "relase"},
       {"unknown command 'relase'; did you mean 'release'? (see 'ferrolith --help')"}, 2},
      {"a command like none", [](const TempDir&) {}, {"frobnicate"}, {"unknown command 'frobnicate' (see 'ferrolith --help')"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    c.Make(dir);
    // Recorded after Make and before the run, so the inputs count as already there and any entry
    // the tool adds or removes shows as a difference.
    std::set<std::string> before = FolderEntries(dir.Path());
    // The listing alone would not show a file rewritten under its own name, so the contents of OUT
    // and in.txt are kept too. In most rows there is no OUT, and the reading before is compared
    // with the same reading after. in.txt is kept because some rows name it as the output.
    std::string old = ReadFileText(dir / "OUT");
    std::string in = ReadFileText(dir / "in.txt");
    RunResult run = Tool(dir.Path(), c.Args);
    EXPECT_EQ(run.Status, c.Status);
    std::vector<std::string> lines = Lines(run.Err);
    // This must stop the test, not just mark it: the loop below indexes c.Err by the number of
    // lines printed and would run past its end if the tool said more than expected. The output
    // shown is cut to 2000 bytes because a row can provoke a great deal of it.
    ASSERT_EQ(lines.size(), c.Err.size()) << run.Err.substr(0, 2000);
    // rfind with position 0 can match only at the start, so this is a test for a prefix.
    for (size_t i = 0; i < lines.size(); i++) EXPECT_EQ(lines[i].rfind("ferrolith: " + c.Err[i], 0), 0u) << lines[i];
    // Nothing new, and what was there as it was.
    EXPECT_EQ(FolderEntries(dir.Path()), before);
    EXPECT_EQ(ReadFileText(dir / "OUT"), old);
    EXPECT_EQ(ReadFileText(dir / "in.txt"), in);
  }
}

// Checks output byte by byte where the refusals check messages: a picture through a separate
// decoder, a text as fixed-size records, and a note as plain lines.
TEST(MakersCommands, TakeWhatTheProgramsShowExactly) {
  TempDir dir;
  // 320 x 200 of 256 colours, every pixel its own of them in a pattern.
  auto colour = [](int x, int y) { return static_cast<uint32_t>(((x + 3 * y) % 256) * 0x010101u) << 8 | 0xFF; };
  // The picture sits exactly on the limit of 256 colours: a row is 320 pixels wide, so it runs
  // through all 256 greys. At x = 10, y = 100 the grey is 310 % 256 = 54, which gives 0x363636FF.
  // The 3 * y shifts each row, so rows that were swapped or repeated would be noticed.
  WritePng(dir / "in.png", 320, 200, colour);
  ASSERT_EQ(Tool(dir.Path(), {"picture", "in.png", "-o", "OUT.LBM"}).Status, 0);
  // Back to PNG through new's own path is the round trip the installed
  // tool's test takes; here the LBM's body is looked at by an independent
  // decoder.
  RunOptions quiet;
  quiet.CaptureErrors = true;
  RunResult ppm = RunProgram(dir.Path(), {ILBMTOPPM, "OUT.LBM"}, quiet);
  ASSERT_EQ(ppm.Status, 0);
  // Where the pixels start, counted back from the end: whatever precedes the last 192000 bytes has
  // to be the 15-byte PPM header and nothing else, which the next line checks.
  size_t pixels = ppm.Out.size() - 320 * 200 * 3;
  ASSERT_EQ(ppm.Out.compare(0, pixels, "P6\n320 200\n255\n"), 0);
  for (int y = 0; y < 200; y++) {
    for (int x = 0; x < 320; x++) {
      // The shift drops the alpha byte, which PPM does not have, and leaves 0xRRGGBB.
      uint32_t want = colour(x, y) >> 8;
      // Three bytes a pixel, row after row: x = 1, y = 2 is pixel 641, so its red byte is 1923
      // bytes past the header.
      size_t at = pixels + static_cast<size_t>(y * 320 + x) * 3;
      // The inner cast to uint8_t comes first because char may be signed: a byte of 0x80 or more
      // would otherwise widen with its high bits set and spoil the other two colours.
      uint32_t got = static_cast<uint32_t>(static_cast<uint8_t>(ppm.Out[at])) << 16 |
                     static_cast<uint32_t>(static_cast<uint8_t>(ppm.Out[at + 1])) << 8 |
                     static_cast<uint8_t>(ppm.Out[at + 2]);
      ASSERT_EQ(got, want) << x << "," << y;
    }
  }
  // Accented letters become their code page 437 bytes; a long line wraps
  // between words.
  WriteFile(dir / "in.txt", "Ça va, très bien\n" + Repeat("word ", 20) + "\n");
  ASSERT_EQ(Tool(dir.Path(), {"text", "in.txt", "-o", "R7.BIN"}).Status, 0);
  Bytes records = ReadFile(dir / "R7.BIN");
  // The member has a fixed size however short the text is: 760 records of 78 bytes, each a length
  // byte and room for 77 characters.
  ASSERT_EQ(records.size(), 760u * 78u);
  // The first record's length byte is 0x10, the 16 characters of the line in the code page, not
  // its 18 bytes in UTF-8. The literal is split after \x80 because the letter a that follows is a
  // hex digit and would be read into the escape.
  EXPECT_EQ(std::string(records.begin(), records.begin() + 17), std::string("\x10\x80" "a va, tr\x8A" "s bien", 17));
  // Fifteen times "word " is 75 characters, and the blank at the break is dropped, leaving 74. A
  // sixteenth word would need 79, more than the 77 a record holds.
  EXPECT_EQ(records[78], 74);  // fifteen words and their blanks, then the rest
  // The third record starts at 2 * 78 = 156 and takes the five words left over: 25 characters less
  // the blank at the end.
  EXPECT_EQ(records[156], 24);
  WriteFile(dir / "note.txt", "Ça\n\tva\n");
  ASSERT_EQ(Tool(dir.Path(), {"text", "--note", "note.txt", "-o", "TEXT.PAS"}).Status, 0);
  // A note is stored as running text, not records: no length bytes, a CR LF for each line feed,
  // and the tab at the start of a line spread to eight blanks.
  EXPECT_EQ(ReadFileText(dir / "TEXT.PAS"), "\x80" "a\r\n        va\r\n");
}

// What each character becomes in the code page, with --replace and
// without, through standard input and output.
TEST(MakersCommands, TextTakesTheCodePagesGlyphsAndPlainForms) {
  // In is a line of UTF-8 without its line feed, which the loop adds. Record is what the first
  // record must hold in code page bytes, without its length byte.
  struct Case {
    const char* Name;
    std::string In;
    std::vector<std::string> Options;
    std::string Record;  // the first record's characters
  };
  // The last row shows the order of the choices: an accented e has its own code page byte, 0x82,
  // and keeps it under --replace, whereas the o with a stroke in the row before has none and
  // becomes a plain o.
  const Case cases[] = {
      {"the glyphs of control bytes stand for them", "\xE2\x98\xBA\xE2\x99\xA5\xE2\x86\x90\xE2\x8C\x82", {},
       std::string("\x01\x03\x1B\x7F")},
      {"plain forms", "\xE2\x80\x9C" "a\xE2\x80\x9D \xE2\x80\x94 b\xE2\x80\xA6 5\xE2\x82\xAC \xC3\xB8", {"--replace"},
       "\"a\" -- b... 5EUR o"},
      {"what the code page has is never replaced", "\xC3\xA9\xE2\x98\xBA", {"--replace"}, "\x82\x01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    std::vector<std::string> args = {"text"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    // The first dash names standard input and the one after -o standard output. The options go in
    // ahead of them, straight after the command.
    args.insert(args.end(), {"-", "-o", "-"});
    RunResult run = ToolWith(dir.Path(), args, c.In + "\n");
    ASSERT_EQ(run.Status, 0) << run.Err;
    ASSERT_EQ(run.Out.size(), 760u * 78u);
    // Out[0] is the record's length byte. It is at most 77, so a signed char does no harm in the
    // cast; the plain forms above, for example, give a length of 18.
    EXPECT_EQ(run.Out.substr(1, static_cast<size_t>(run.Out[0])), c.Record);
    // With both ends piped the folder has to stay empty, so a temporary file left there by the
    // tool would fail the test.
    EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{});
  }
}

// --decode gives the members' text back as UTF-8, which makes the same
// members again: the sample's text and note, and a text with glyphs.
TEST(MakersCommands, DecodeGivesTextThatMakesTheSameMembers) {
  TempDir dir;
  for (const char* name : {"R7.BIN", "TEXT.PAS"}) {
    SCOPED_TRACE(name);
    // Only the way back needs to know the kind of member: --decode is given the member alone for
    // both, but making it again takes --note for TEXT.PAS and not for the records of R7.BIN.
    bool note = std::string(name) == "TEXT.PAS";
    std::string member = std::string(SHOW_MEMBERS_DIR) + "/" + name;
    RunResult decoded = Tool(dir.Path(), {"text", "--decode", member});
    ASSERT_EQ(decoded.Status, 0) << decoded.Err;
    // The carriage returns belong to the member, not to the text a maker edits; making the note
    // again has to put them back for the bytes to agree below.
    EXPECT_EQ(decoded.Out.find('\r'), std::string::npos);
    WriteFile(dir / "decoded.txt", decoded.Out);
    std::vector<std::string> args = {"text", "decoded.txt", "-o", "again"};
    // Inserted after the command word, at index 1, so that the input name and -o OUT keep their
    // places.
    if (note) args.insert(args.begin() + 1, "--note");
    RunResult made = Tool(dir.Path(), args);
    ASSERT_EQ(made.Status, 0) << made.Err;
    EXPECT_EQ(ReadFile(dir / "again"), ReadFile(member));
  }
  // Besides the glyph and the Greek letter, this text has an empty line and a line that starts
  // with two blanks: both must survive the trip through the records.
  RunResult made = ToolWith(dir.Path(), {"text", "-", "-o", "R7.BIN"}, "\xE2\x98\xBA smile\n\n  \xCE\xA3 sum\n");
  ASSERT_EQ(made.Status, 0) << made.Err;
  RunResult decoded = Tool(dir.Path(), {"text", "-d", "R7.BIN", "-o", "back.txt"});
  ASSERT_EQ(decoded.Status, 0) << decoded.Err;
  EXPECT_EQ(ReadFileText(dir / "back.txt"), "\xE2\x98\xBA smile\n\n  \xCE\xA3 sum\n");
}

// The ANNO chunk of an IFF picture file: its title and words.
std::string Annotation(const Bytes& lbm) {
  // Finds the first "ANNO" anywhere in the bytes rather than walking the chunks, and gives an
  // empty string when there is none.
  std::string bytes(lbm.begin(), lbm.end());
  size_t at = bytes.find("ANNO");
  if (at == std::string::npos) return "";
  // IFF lengths are big-endian: 00 00 02 00 is 512. The length leaves out the pad byte that
  // follows a chunk of odd size, so no stray zero ends up in the text returned.
  size_t length = static_cast<size_t>(static_cast<uint8_t>(bytes[at + 4])) << 24 |
                  static_cast<size_t>(static_cast<uint8_t>(bytes[at + 5])) << 16 |
                  static_cast<size_t>(static_cast<uint8_t>(bytes[at + 6])) << 8 | static_cast<uint8_t>(bytes[at + 7]);
  return bytes.substr(at + 8, length);
}

// The sample's own annotation is the baseline: each row replaces the title, the words, both or
// neither, and whatever an option does not name must come through from the PNG's Description.
TEST(MakersCommands, PictureTakesItsTitleAndWordsFromTheOptionsOrTheDescription) {
  TempDir dir;
  // The sample's picture as new writes it: its Description the carried
  // annotation.
  ASSERT_EQ(Tool(dir.Path(), {"new", "-q", "issue"}).Status, 0);
  std::string carried = Annotation(ReadFile(dir / "issue/members/CHICK.LBM"));
  // The annotation is a title, a line feed and the words. Without a line feed, find would give
  // npos, npos + 1 would wrap to 0, and `words` would silently be the whole annotation.
  ASSERT_NE(carried.find('\n'), std::string::npos) << carried;
  std::string words = carried.substr(carried.find('\n') + 1);
  struct Case {
    const char* Name;
    std::vector<std::string> Options;
    std::string Annotation;
  };
  // An empty --words takes the words away together with the line feed before them, so the title
  // stands alone. The last row sits exactly on the limit of 512 bytes; the table of refusals has
  // the case beyond it.
  const Case cases[] = {
      {"the Description as it stands", {}, carried},
      {"a title of one's own", {"--title", "A hen"}, "A hen\n" + words},
      {"words of one's own, a line each", {"--words", "One", "--words", "Two\nThree"},
       carried.substr(0, carried.find('\n')) + "\nOne\nTwo\nThree"},
      {"no words", {"--words", ""}, carried.substr(0, carried.find('\n'))},
      {"plain forms", {"--replace", "--title", "Caf\xC3\xA9 \xE2\x80\x9C" "noir\xE2\x80\x9D", "--words", ""},
       "Caf\x82 \"noir\""},
      {"as much as the programs keep", {"--title", std::string(512, 't'), "--words", ""}, std::string(512, 't')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> args = {"picture"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    args.insert(args.end(), {"issue/chick.png", "-o", "OUT.LBM"});
    // From the second row on, OUT.LBM is already there from the row before: picture replaces a
    // regular file without being told to, unlike extract.
    RunResult run = Tool(dir.Path(), args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(Annotation(ReadFile(dir / "OUT.LBM")), c.Annotation);
  }
  // Standard input and output.
  RunResult piped = ToolWith(dir.Path(), {"picture", "-", "-o", "-"}, ReadFileText(dir / "issue/chick.png"));
  ASSERT_EQ(piped.Status, 0) << piped.Err;
  // With no options the result has to equal the member that new wrote, byte for byte. A change to
  // how pictures are encoded, or to the sample's PNG alone, breaks this.
  EXPECT_EQ(TextBytes(piped.Out), ReadFile(dir / "issue/members/CHICK.LBM"));
}

// new fills an empty folder where it stands, and says what it made and
// what comes next.
TEST(MakersNew, FillsAnEmptyFolderKeepingItAndEndsWithOneLine) {
  // The same run for a folder named from outside and for the folder the tool stands in, where the
  // name gives no parent to work in.
  for (const char* folder : {"mine", "."}) {
    SCOPED_TRACE(folder);
    TempDir dir;
    std::string path = std::string(folder) == "." ? dir.Path() : dir / folder;
    if (std::string(folder) != ".") { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }
    // Set with chmod because mkdir's mode is cut by the umask. 02710 is an unusual mode, so a
    // folder made anew with ordinary permissions would not match it by chance.
    ASSERT_EQ(chmod(path.c_str(), 02710), 0);
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    RunResult run = Tool(std::string(folder) == "." ? dir.Path() : dir.Path(), {"new", folder});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out, std::string(folder) +
                           ": members/ (the sample's text, note and pictures), note.txt, text.txt, chick.png, l3.png; "
                           "edit those, make the members again with 'ferrolith text' and 'ferrolith picture', then "
                           "'ferrolith release " + folder + " out'\n");
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // The same inode shows that the user's folder was filled, not replaced by another of the same
    // name; its mode, with the set-group-ID bit, has to be as it was too.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(DirectoryNames(path), (std::vector<std::string>{"chick.png", "l3.png", "members", "note.txt", "text.txt"}));
    EXPECT_EQ(DirectoryNames(path + "/members"), (std::vector<std::string>{"CHICK.LBM", "L3.LBM", "R7.BIN", "TEXT.PAS"}));
  }
}

// Stopped by a cleanup signal at any moment, new leaves the folder as it
// found it: no temporary folder beside it, nothing half made in it.
TEST(MakersNew, AStoppedNewLeavesNothingBehind) {
  // The longest new there is: a target's programs as well.
  std::string target = std::string(TARGET_NAMES).find("linux-arm64") != std::string::npos ? "linux-arm64" : "posix";
  // The top level of a finished issue. A run counts as finished only when all of these are there,
  // so a part of the list fails the test.
  const std::vector<std::string> WholeIssue = {"chick.png", "l3.png", "members", "note.txt", "text.txt"};
  int interrupted = 0;
  // The signal comes after 0 to 19.5 milliseconds in steps of 500 microseconds, to catch the tool
  // at different points of its work, and each delay is tried for a new and for an existing folder:
  // 80 runs in all.
  for (int delay = 0; delay < 40; delay++) {
    for (bool existing : {false, true}) {
      SCOPED_TRACE(std::to_string(delay) + (existing ? " into an empty folder" : " into a new folder"));
      TempDir dir;
      if (existing) { ASSERT_EQ(mkdir((dir / "issue").c_str(), 0755), 0); }
      RunOptions options;
      options.NoInput = true;
      options.CaptureErrors = true;
      // Called with the child's process ID while it runs. Even delays send SIGINT and odd ones
      // SIGTERM, so both signals are tried across the range.
      options.WhileRunning = [&](pid_t pid) {
        usleep(static_cast<useconds_t>(delay * 500));
        kill(pid, delay % 2 ? SIGTERM : SIGINT);
      };
      RunResult run = RunProgram(dir.Path(), {FERROLITH_PATH, "new", "-q", "-t", target, "issue"}, options);
      // Either all of it, or (stopped before it was done) none.
      std::vector<std::string> left = DirectoryNames(dir.Path());
      // Five members here: the four of a plain new, and one entry more that -t adds.
      bool whole = left == std::vector<std::string>{"issue"} &&
                   DirectoryNames(dir / "issue") == WholeIssue && DirectoryNames(dir / "issue/members").size() == 5;
      // What counts as nothing depends on the start: an existing folder must still be there and be
      // empty, a new one must not be there at all.
      bool none = left == (existing ? std::vector<std::string>{"issue"} : std::vector<std::string>{}) &&
                  (!existing || DirectoryNames(dir / "issue").empty());
      EXPECT_TRUE(whole || none) << "left: " << testing::PrintToString(left) << " and in issue "
                                 << testing::PrintToString(DirectoryNames(dir / "issue"));
      // A status of 0 must mean a complete issue. The reverse is not asked, since a signal can
      // still arrive between the last step of the work and the exit.
      if (run.Status == 0) { EXPECT_TRUE(whole); }
      if (none) interrupted++;
    }
  }
  // Without this the test would pass on a machine where the tool was always done before the signal
  // came, having tested nothing.
  EXPECT_GT(interrupted, 0) << "no run was stopped while it worked";
}

// pack and a folder: its files, those of its folder for the target, and
// the carried programs for the rest, each said.
TEST(MakersPack, TakesAFolderAndTheCarriedProgramsForWhatItLacks) {
  // One issue is packed several times over, and each step builds on the files the earlier ones
  // left, so the order of the steps cannot be changed freely.
  TempDir dir;
  ASSERT_EQ(Tool(dir.Path(), {"new", "-q", "issue"}).Status, 0);
  ASSERT_EQ(mkdir((dir / "issue/members/posix").c_str(), 0755), 0);
  // A shell script serves as the posix program, so the packed show can be run here; its output,
  // "mine", tells it apart from the carried EIGHT.EXE.
  WriteFile(dir / "issue/members/posix/EIGHT.EXE", "#!/bin/sh\necho mine\n", 0755);
  // Another target's own program, which a pack for posix leaves out.
  std::string other = TARGET_NAMES;
  // Takes the second name of a list parted by ", ": from "a, b, c" the first cut leaves "b, c" and
  // the second "b". With two names the second find gives npos and the whole rest is kept. It must
  // not be posix, whose folder already exists.
  other = other.substr(other.find(", ") + 2);
  other = other.substr(0, other.find(", "));
  ASSERT_EQ(mkdir((dir / "issue/members/" + other).c_str(), 0755), 0);
  WriteFile(dir / "issue/members/" + other + "/EIGHT.EXE", "MZ for another", 0755);
  ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
  RunResult run = Tool(dir.Path(), {"pack", "-o", "out/tolvreen.exe", "issue/members"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  // EIGHT.EXE is missing from this list because the folder supplies it; the programs named are
  // those taken from the tool.
  EXPECT_EQ(run.Err,
            "ferrolith: took the carried posix programs READER.EXE, 82.EXE, CLEAR.COM, THICK.COM, AMB2.COM and "
            "NORMAL.COM (programs of your own for posix go in issue/members/posix/)\n");
  EXPECT_EQ(run.Out.rfind("out/tolvreen.exe: posix launcher, data file at base ", 0), 0u) << run.Out;
  RunResult eight = Tool(dir.Path(), {"extract", "-O", "out/tolvreen.exe", "EIGHT.EXE"});
  EXPECT_EQ(eight.Out, "#!/bin/sh\necho mine\n");
  EXPECT_EQ(Tool(dir.Path(), {"check", "out/tolvreen.exe"}).Status, 0);
  // The show runs there, and leaves its pictures: a pack again names them.
  RunResult show = RunProgram(dir / "out", {"./tolvreen.exe"}, {.NoInput = true});
  // Running the show writes CHICK.LBM and L3.LBM into out/. The refusal checked next depends on
  // them, as do the --force options after it.
  EXPECT_EQ(show.Status, 0);
  EXPECT_NE(show.Out.find("mine"), std::string::npos);
  RunResult again = Tool(dir.Path(), {"pack", "-q", "-o", "out/tolvreen.exe", "issue/members"});
  // -q silences the notes but not a refusal: both pictures are named, then the reason, and the
  // package is not written.
  EXPECT_EQ(again.Status, 1);
  EXPECT_EQ(again.Err,
            "ferrolith: out/CHICK.LBM: a picture left by a run of the show there, which the next run replaces\n"
            "ferrolith: out/L3.LBM: a picture left by a run of the show there, which the next run replaces\n"
            "ferrolith: out/tolvreen.exe: not written: the show's pictures from its last run are there; remove them "
            "(rm out/CHICK.LBM out/L3.LBM) or give --force to replace them\n");
  // Named one by one, as a shell's * names them: the target's own folder
  // gives its files, another target's folder nothing.
  RunResult named = Tool(dir.Path(), {"pack", "-q", "--force", "-o", "out/tolvreen.exe", "issue/members/R7.BIN",
                                      "issue/members/TEXT.PAS", "issue/members/CHICK.LBM", "issue/members/L3.LBM",
                                      "issue/members/posix", "issue/members/" + other});
  EXPECT_EQ(named.Status, 0) << named.Err;
  EXPECT_EQ(Tool(dir.Path(), {"extract", "-O", "out/tolvreen.exe", "EIGHT.EXE"}).Out, "#!/bin/sh\necho mine\n");
  // The target's program stands in for one beside it whose name differs
  // only in case.
  WriteFile(dir / "issue/members/EIGHT.EXE", "#!/bin/sh\necho shared\n", 0755);
  // The program becomes eight.exe in posix/, while a shared EIGHT.EXE stands beside that folder.
  // The name asked for below is the upper-case one, and it must still give the target's script.
  ASSERT_EQ(rename((dir / "issue/members/posix/EIGHT.EXE").c_str(), (dir / "issue/members/posix/eight.exe").c_str()), 0);
  RunResult cased = Tool(dir.Path(), {"pack", "-q", "--force", "-o", "out/tolvreen.exe", "issue/members"});
  EXPECT_EQ(cased.Status, 0) << cased.Err;
  EXPECT_EQ(Tool(dir.Path(), {"extract", "-O", "out/tolvreen.exe", "EIGHT.EXE"}).Out, "#!/bin/sh\necho mine\n");
  ASSERT_EQ(unlink((dir / "issue/members/EIGHT.EXE").c_str()), 0);
  // A folder inside the members that is no target's is no member: left
  // out, and said so.
  ASSERT_EQ(mkdir((dir / "issue/members/old").c_str(), 0755), 0);
  WriteFile(dir / "issue/members/old/OLD.TXT", "old");
  RunResult folder = Tool(dir.Path(), {"pack", "--force", "-o", "out/tolvreen.exe", "issue/members"});
  EXPECT_EQ(folder.Status, 0) << folder.Err;
  // The message about the folder must come first; without -q, others may follow. at() throws on an
  // empty list, so silence fails the test cleanly instead of reading past the end.
  EXPECT_EQ(Lines(folder.Err).at(0), "ferrolith: issue/members/old: left out: a folder named after no target this "
                                     "ferrolith carries (pack takes the files of issue/members and of "
                                     "issue/members/posix/)");
  // The message says the folder is left out; this asks the package itself, where extract must fail
  // to find OLD.TXT.
  EXPECT_NE(Tool(dir.Path(), {"extract", "-O", "out/tolvreen.exe", "OLD.TXT"}).Status, 0);
}

// A member whose copy takes more than the half second: the tool writes it
// into a pipe that is read only after a pause.
class Progress : public testing::Test {
 protected:
  void SetUp() override {
    // 8 << 20 bytes are 8388608, the "8.0 MiB" that the terminal test looks for, and far more than
    // a pipe holds, so the tool is held up until the reader starts.
    Bytes big(8 << 20, 'x');
    WriteFile(Dir / "issue.exe", BuildLauncherFile(DefaultDataFileBase, {{"BIG", "DAT", big}}));
  }
  // Standard output is always the pipe, so the member's bytes never reach the terminal and only
  // standard error can. `errors` comes before the pipe sign so that its redirection applies to the
  // tool and not to the reader, which waits a second before it drains the pipe.
  std::string Command(const std::string& options, const std::string& errors = "") {
    return std::string(FERROLITH_PATH) + " extract " + options + " -O issue.exe BIG.DAT" + errors +
           " | (sleep 1; cat >/dev/null)";
  }
  TempDir Dir;
};

TEST_F(Progress, ShowsInPlaceOnATerminalAndIsClearedAtTheEnd) {
  TerminalRun run;
  StartOnTerminal(&run, Dir.Path(), {"/bin/sh", "-c", Command("")});
  FinishOnTerminal(&run);
  ASSERT_EQ(run.Status, 0) << run.Out;
  // The line starts with a carriage return, not a line feed, so each update is written over the
  // one before.
  size_t shown = run.Out.find("\rferrolith: extracting from issue.exe: ");
  ASSERT_NE(shown, std::string::npos) << run.Out;
  // Both searches start at the progress line found above, so text before it cannot satisfy them.
  // The escape after the percentage clears to the end of the line, which keeps a shorter update
  // from leaving the tail of a longer one.
  EXPECT_NE(run.Out.find(" of 8.0 MiB (", shown), std::string::npos) << run.Out;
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
  // No -q this time: the member, the pipe and the pause are those of the first test, and only
  // standard error differs, so the silence can come only from its not being a terminal.
  StartOnTerminal(&piped, Dir.Path(), {"/bin/sh", "-c", Command("", " 2>errors")});
  FinishOnTerminal(&piped);
  EXPECT_EQ(piped.Status, 0);
  EXPECT_EQ(piped.Out, "");
  EXPECT_EQ(ReadFileText(Dir / "errors"), "");
}

}  // namespace
