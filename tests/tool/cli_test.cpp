// The command line: help, version, GNU-style options, usage errors with
// status 2, file errors with status 1, each as one line on standard error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "memberstore/datafile.h"
#include "tests/support/datafile.h"
#include "tests/tool/support.h"

namespace {

// Runs the ferrolith command line through RunTool and compares its exit status, standard output
// and standard error with the text expected. Each test starts from a fresh temporary directory
// with a small launcher file in it, which it uses as it is, overwrites, or sets beside damaged and
// unfit files. The progress test instead calls the listing functions directly, with a pipe
// standing in for the terminal.
class CommandLine : public testing::Test {
 protected:
  void SetUp() override {
    File = Dir / "tolvreen.exe";
    // Other tests count on this content: one member, A.TXT, of the single byte "a". A test that
    // needs other members writes over the same path.
    WriteFile(File, BuildLauncherFile(DefaultDataFileBase, {{"A", "TXT", TextBytes("a")}}));
  }
  TempDir Dir;
  std::string File;
};

TEST_F(CommandLine, UsageErrorsEndWithStatus2AndOneLine) {
  struct Case {
    std::vector<std::string> Args;
    std::string Error;
  };
  // The rows are built inside the test, not as static data, because many of them hold paths from
  // this test's own directory.
  const Case cases[] = {
      {{}, "no command given (see 'ferrolith --help')"},
      {{"frob"}, "unknown command 'frob' (see 'ferrolith --help')"},
      {{"--frob"}, "unknown option '--frob' (see 'ferrolith --help')"},
      {{"list"}, "list needs a FILE (see 'ferrolith list --help')"},
      {{"extract", "-O", File},
       "-O writes one member: give FILE and one NAME (see 'ferrolith extract --help')"},
      {{"pack", "-o", File, "--target", "amiga"},
       "unknown target 'amiga' (this ferrolith carries " TARGET_NAMES ") (see 'ferrolith pack --help')"},
      {{"pack", "-o", File, "--target", "dos", "--launcher", File},
       "give --target or --launcher, not both (see 'ferrolith pack --help')"},
      // A launcher image of its own needs the base it was built with.
      {{"pack", "-o", Dir / "x", "--launcher", File, File},
       File + ": not a launcher image this tool carries, so its base is unknown: give --base N"},
      {{"list", "--bogus", File}, "unknown option '--bogus' (see 'ferrolith list --help')"},
      {{"extract", "-x", File}, "unknown option '-x' (see 'ferrolith extract --help')"},
      {{"extract", File, "-C"}, "option '-C' needs a value (see 'ferrolith extract --help')"},
      {{"list", "--base", "12k", File}, "invalid base '12k' (see 'ferrolith list --help')"},
      {{"list", "--base=-1", File}, "invalid base '-1' (see 'ferrolith list --help')"},
      {{"pack", "--target", "posix", File}, "pack needs -o OUT (see 'ferrolith pack --help')"},
      {{"pack", "-o", Dir / "x", "--launcher", File, "--banner", std::string(256, 'b')},
       "banner is 256 characters, longer than 255 (see 'ferrolith pack --help')"},
  };
  for (const Case& c : cases) {
    RunResult run = RunTool(c.Args);
    EXPECT_EQ(run.Status, 2) << c.Error;
    // The whole of standard error is compared, so a second line, a missing newline or a lost hint
    // at --help fails the row.
    EXPECT_EQ(run.Err, "ferrolith: " + c.Error + "\n");
    EXPECT_EQ(run.Out, "");
  }
}

TEST_F(CommandLine, FileErrorsEndWithStatus1AndNameTheFile) {
  // Nothing ever opens the FIFO for writing, so a tool that opened it the plain blocking way would
  // hang here instead of failing. The assertion matters because without the FIFO its rows would
  // meet a missing file instead.
  ASSERT_EQ(mkfifo((Dir / "fifo").c_str(), 0600), 0);
  // A regular file of two bytes, given as the launcher together with --base, so that the error
  // expected from that row is about the FIFO member and not about the launcher or its base.
  WriteFile(Dir / "image", TextBytes("MZ"));
  struct Case {
    std::vector<std::string> Args;
    std::string Error;
  };
  // The slash binds tighter than the plus: Dir / "absent" makes the path first, and the message is
  // then appended to it.
  const Case cases[] = {
      {{"list", Dir / "absent"}, Dir / "absent" + ": No such file or directory"},
      {{"check", Dir.Path()}, Dir.Path() + ": is a directory"},
      // A FIFO is refused at once instead of waiting for a writer.
      {{"extract", Dir / "fifo"}, Dir / "fifo" + ": not a regular file"},
      // The same for what pack reads: the launcher image and each member.
      {{"pack", "-o", Dir / "out.exe", "--launcher", Dir.Path(), "--base", DefaultBaseText, File},
       Dir.Path() + ": is a directory"},
      {{"pack", "-o", Dir / "out.exe", "--launcher", Dir / "image", "--base", DefaultBaseText, Dir / "fifo"},
       Dir / "fifo" + ": not a regular file"},
  };
  for (const Case& c : cases) {
    RunResult run = RunTool(c.Args);
    EXPECT_EQ(run.Status, 1) << c.Error;
    EXPECT_EQ(run.Err, "ferrolith: " + c.Error + "\n");
  }
}

TEST_F(CommandLine, HelpForTheToolAndEachCommand) {
  const std::vector<std::vector<std::string>> asks = {
      {"--help"}, {"help"}, {"pack", "--help"}, {"list", "-h"}, {"help", "check"}, {"extract", "--help"}};
  // Matched to asks by index, so a row added to one list needs its partner at the same place in
  // the other.
  const char* const starts[] = {"Usage: ferrolith COMMAND", "Usage: ferrolith COMMAND",
                                "Usage: ferrolith pack",    "Usage: ferrolith list",
                                "Usage: ferrolith check",   "Usage: ferrolith extract"};
  for (size_t i = 0; i < asks.size(); i++) {
    RunResult run = RunTool(asks[i]);
    EXPECT_EQ(run.Status, 0);
    // With 0 as its second argument rfind can match only at the very start, which makes this a
    // test for a prefix.
    EXPECT_EQ(run.Out.rfind(starts[i], 0), 0u) << run.Out;
  }
  RunResult version = RunTool({"--version"});
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Out.rfind("ferrolith ", 0), 0u);
  // It ends as GNU tools end theirs: the copyright, then the licence.
  const std::string ending =
      "\nCopyright (C) 2026 the tolvreen and ferrolith authors.\n"
      "License MIT: this is free software; you may change and pass it on.\n";
  // Stops the test on output that is too short: the unsigned subtraction below would wrap round
  // and substr would throw.
  ASSERT_GE(version.Out.size(), ending.size());
  EXPECT_EQ(version.Out.substr(version.Out.size() - ending.size()), ending) << version.Out;
}

TEST_F(CommandLine, VersionAndHelpNameTheTargetsCarried) {
  for (const std::vector<std::string>& ask :
       {std::vector<std::string>{"--version"}, std::vector<std::string>{"--help"}}) {
    RunResult run = RunTool(ask);
    EXPECT_EQ(run.Status, 0);
    // The newline in front ties the target's name to the start of a line, so the word elsewhere in
    // the text does not count.
    EXPECT_NE(run.Out.find("\n  posix  ("), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("-byte launcher image, data file at "), std::string::npos) << run.Out;
    // Every image this project builds says its base in its mark.
    EXPECT_EQ(run.Out.find(", no image mark)"), std::string::npos) << run.Out;
#ifdef DOS_SHOW_BUILT
    EXPECT_NE(run.Out.find("\n  dos  ("), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("data file at " + DefaultBaseText + ")"), std::string::npos) << run.Out;
#endif
  }
}

// As unzip -l does: every file is looked at, a file that fails is said on
// standard error, and the status is the worst of them.
TEST_F(CommandLine, ListAndCheckTakeSeveralFilesAndEndWithTheWorstStatus) {
  WriteFile(Dir / "foreign.bin", TextBytes("no launcher here"));
  Bytes broken = BuildLauncherFile(DefaultDataFileBase, {{"B", "TXT", TextBytes("b")}});
  // Overwrites the 16-bit member count in the header with 101, one over the limit of 100. The data
  // file can still be found, so check reports a bad header instead of refusing the file.
  PutLe16(broken.data() + DefaultDataFileBase + MemberCountField, 101);
  mkdir((Dir / "broken").c_str(), 0755);
  WriteFile(Dir / "broken/tolvreen.exe", broken);

  RunResult check = RunTool({"check", "--partial", File, Dir / "foreign.bin", Dir / "broken/tolvreen.exe"});
  EXPECT_EQ(check.Status, 1);
  EXPECT_EQ(check.Err, "ferrolith: " + Dir / "foreign.bin" + ": not a launcher file (no data file found)\n");
  // The foreign file speaks only on standard error, so the broken file's first line comes directly
  // after the sound file's line.
  std::vector<std::string> lines = Lines(check.Out);
  ASSERT_EQ(lines.size(), 3u) << check.Out;
  EXPECT_EQ(lines[0], File + ": sound: 1 member, data file at base " + DefaultBaseText);
  EXPECT_EQ(lines[1], Dir / "broken/tolvreen.exe" + ": header: MemberCount: 101 is over 100");

  // A file named twice is checked twice, with one line for each time.
  RunResult sound = RunTool({"check", "--partial", File, File});
  EXPECT_EQ(sound.Status, 0);
  EXPECT_EQ(Lines(sound.Out).size(), 2u);

  RunResult list = RunTool({"list", File, Dir / "foreign.bin", Dir / "broken/tolvreen.exe"});
  EXPECT_EQ(list.Status, 1);
  EXPECT_EQ(list.Err, "ferrolith: " + Dir / "foreign.bin" + ": not a launcher file (no data file found)\n");
  EXPECT_EQ(list.Out.rfind(File + ":\nINDEX", 0), 0u) << list.Out;
  // The first newline ends the listing before, and the second leaves an empty line between two
  // files.
  EXPECT_NE(list.Out.find("\n\n" + Dir / "broken/tolvreen.exe" + ":\nINDEX"), std::string::npos) << list.Out;
}

// The progress line is off the terminal before a listing is printed:
// whatever was drawn while the members were hashed, the last the terminal
// got is the line cleared.
TEST_F(CommandLine, AListingClearsTheProgressLineBeforeItIsPrinted) {
  WriteFile(File, BuildLauncherFile(DefaultDataFileBase, {{"A", "TXT", Bytes(1 << 20, 'a')}}));
  int terminal[2];
  // Nobody reads the pipe until the listing is done. Without O_NONBLOCK a full pipe would block
  // the drawing for good; with it a write fails instead.
  ASSERT_EQ(pipe2(terminal, O_CLOEXEC | O_NONBLOCK), 0);
  ferrolith::ShowProgress(true, terminal[1], 0);
  std::string text = ferrolith::Listing(ferrolith::OpenLauncherFile(File, DefaultDataFileBase, false), false, true);
  // Progress is switched off before the descriptor it was given is closed, so nothing can be drawn
  // to a closed or reused number.
  ferrolith::ShowProgress(false);
  close(terminal[1]);
  std::string drawn;
  char piece[4096];
  // Reads until the pipe is drained. With the write end closed, read then returns 0, and the loop
  // ends on that or on an error.
  for (ssize_t n; (n = read(terminal[0], piece, sizeof piece)) > 0;) drawn.append(piece, static_cast<size_t>(n));
  close(terminal[0]);
  EXPECT_EQ(drawn.rfind("\rferrolith: hashing " + File + ": ", 0), 0u) << drawn;
  // The carriage return goes back to the first column, and the escape sequence erases from there
  // to the end of the line.
  const std::string cleared = "\r\x1b[K";
  ASSERT_GE(drawn.size(), cleared.size());
  EXPECT_EQ(drawn.substr(drawn.size() - cleared.size()), cleared) << drawn;
  EXPECT_NE(text.find("A.TXT"), std::string::npos) << text;
}

// The SHA-256 of each member, checked against the standard's examples.
TEST_F(CommandLine, ListShowsEachMembersSha256) {
  Bytes million(1000000, 'a');
  WriteFile(File, BuildLauncherFile(
                      DefaultDataFileBase,
                      {{"ABC", "", TextBytes("abc")},
                       {"EMPTY", "", {}},
                       {"TWO", "BLK", TextBytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")},
                       {"MILLION", "A", million}}));
  RunResult run = RunTool({"list", "--sha256", File});
  EXPECT_EQ(run.Status, 0) << run.Err;
  std::vector<std::string> lines = Lines(run.Out);
  // Seven lines are the heading, one for each of the four members, and two after them.
  ASSERT_EQ(lines.size(), 7u) << run.Out;
  EXPECT_EQ(lines[0].substr(lines[0].size() - 8), "  SHA256");
  const char* const digests[] = {"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
                                 "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
                                 "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
                                 "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"};
  for (size_t i = 0; i < 4; i++) {
    EXPECT_EQ(lines[i + 1].substr(lines[i + 1].size() - 66), std::string("  ") + digests[i]) << lines[i + 1];
  }
}

TEST_F(CommandLine, ListMarksAMemberPastTheEnd) {
  Bytes bytes =
      BuildLauncherFile(DefaultDataFileBase, {{"A", "TXT", TextBytes("a")}, {"B", "TXT", TextBytes("bb")}});
  // Drops the last byte of B's data while its entry still says 2 bytes, so B reaches one byte past
  // the end and A stays whole.
  bytes.pop_back();
  WriteFile(File, bytes);
  RunResult run = RunTool({"list", "--sha256", File});
  // A member past the end is marked in the listing but does not make list fail.
  EXPECT_EQ(run.Status, 0) << run.Err;
  std::vector<std::string> lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 5u) << run.Out;
  EXPECT_EQ(lines[1].find("past the end"), std::string::npos) << lines[1];
  // The 100 characters are 64 dashes in place of the digest, two spaces and the 34 of the remark.
  EXPECT_EQ(lines[2].substr(lines[2].size() - 100),
            std::string(64, '-') + "  (reaches past the end of the file)");
}

TEST_F(CommandLine, OptionsMayFollowOperandsAndTakeAttachedValues) {
  ASSERT_EQ(mkdir((Dir / "out").c_str(), 0755), 0);
  // The value of -C is attached directly and that of --base after an equals sign, both behind the
  // operand File. After "--" only operands follow, and a.txt in lower case must still find A.TXT.
  RunResult run = RunTool({"extract", File, "-C" + Dir / "out", "--base=" + DefaultBaseText, "--", "a.txt"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ReadFile(Dir / "out/A.TXT"), TextBytes("a"));
  // Here the value is an argument of its own, and in hexadecimal: 0x2330 is 9008. It is written
  // out, so it does not follow a change of DefaultDataFileBase.
  RunResult hex = RunTool({"check", File, "--base", "0x2330", "--partial"});
  EXPECT_EQ(hex.Status, 0) << hex.Out;
}

}  // namespace
