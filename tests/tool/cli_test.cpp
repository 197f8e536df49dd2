// The command line: help, version, GNU-style options, usage errors with
// status 2, file errors with status 1, each as one line on standard error.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/datafile.h"
#include "tests/tool/support.h"

namespace {

class CommandLine : public testing::Test {
 protected:
  void SetUp() override {
    File = Dir / "issue.exe";
    WriteFile(File, BuildLauncherFile(9008, {{"A", "TXT", TextBytes("a")}}));
  }
  TempDir Dir;
  std::string File;
};

TEST_F(CommandLine, UsageErrorsEndWithStatus2AndOneLine) {
  struct Case {
    std::vector<std::string> Args;
    std::string Error;
  };
  const Case cases[] = {
      {{}, "no command given (see 'ferrolith --help')"},
      {{"frob"}, "unknown command 'frob' (see 'ferrolith --help')"},
      {{"--frob"}, "unknown option '--frob' (see 'ferrolith --help')"},
      {{"list"}, "list needs a FILE (see 'ferrolith list --help')"},
      {{"extract", "-O", File}, "-O writes one member: give FILE and one NAME (see 'ferrolith extract --help')"},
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
    EXPECT_EQ(run.Err, "ferrolith: " + c.Error + "\n");
    EXPECT_EQ(run.Out, "");
  }
}

TEST_F(CommandLine, FileErrorsEndWithStatus1AndNameTheFile) {
  ASSERT_EQ(mkfifo((Dir / "fifo").c_str(), 0600), 0);
  WriteFile(Dir / "image", TextBytes("MZ"));
  struct Case {
    std::vector<std::string> Args;
    std::string Error;
  };
  const Case cases[] = {
      {{"list", Dir / "absent"}, Dir / "absent" + ": No such file or directory"},
      {{"check", Dir.Path()}, Dir.Path() + ": is a directory"},
      // A FIFO is refused at once instead of waiting for a writer.
      {{"extract", Dir / "fifo"}, Dir / "fifo" + ": not a regular file"},
      // The same for what pack reads: the launcher image and each member.
      {{"pack", "-o", Dir / "out.exe", "--launcher", Dir.Path(), "--base", "9008", File}, Dir.Path() + ": is a directory"},
      {{"pack", "-o", Dir / "out.exe", "--launcher", Dir / "image", "--base", "9008", Dir / "fifo"},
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
  const char* const starts[] = {"Usage: ferrolith COMMAND", "Usage: ferrolith COMMAND", "Usage: ferrolith pack",
                                "Usage: ferrolith list",     "Usage: ferrolith check",   "Usage: ferrolith extract"};
  for (size_t i = 0; i < asks.size(); i++) {
    RunResult run = RunTool(asks[i]);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out.rfind(starts[i], 0), 0u) << run.Out;
  }
  RunResult version = RunTool({"--version"});
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Out.rfind("ferrolith ", 0), 0u);
}

TEST_F(CommandLine, OptionsMayFollowOperandsAndTakeAttachedValues) {
  ASSERT_EQ(mkdir((Dir / "out").c_str(), 0755), 0);
  RunResult run = RunTool({"extract", File, "-C" + Dir / "out", "--base=9008", "--", "a.txt"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ReadFile(Dir / "out/A.TXT"), TextBytes("a"));
  RunResult hex = RunTool({"check", File, "--base", "0x2330", "--partial"});
  EXPECT_EQ(hex.Status, 0) << hex.Out;
}

}  // namespace
