// Options that make no sense together are usage errors, in whatever order
// and place they are given: status 2, one line naming both, nothing on
// standard output and nothing written.
#include <gtest/gtest.h>

#include "tests/tool/support.h"

namespace {

// Each row pairs arguments with the whole error line expected, so a change of wording, help hint
// or order of the two names fails here. One folder and one launcher file serve all the runs.
TEST(Usage, OptionsThatContradictEachOtherAreRefused) {
  TempDir dir;
  std::string file = dir / "tolvreen.exe";
  WriteFile(file, BuildLauncherFile(DefaultDataFileBase, {{"A", "TXT", TextBytes("a")}}));
  struct Case {
    std::vector<std::string> Args;
    std::string Error;
  };
  const std::string checkHelp = " (see 'ferrolith check --help')";
  const std::string extractHelp = " (see 'ferrolith extract --help')";
  // The message names the pair in a fixed order, whatever order was given: --explain before --json
  // still yields "--json or --explain", and the bundled -qv yields "--verbose or --quiet".
  const Case cases[] = {
      {{"check", "--json", "--explain", file}, "give --json or --explain, not both" + checkHelp},
      {{"check", file, "--explain", "--partial", "--json"}, "give --json or --explain, not both" + checkHelp},
      {{"check", "--explain", "--json", file, file}, "give --json or --explain, not both" + checkHelp},
      {{"extract", "-O", "-C", dir / "out", file, "a.txt"}, "give -O or -C, not both" + extractHelp},
      {{"extract", "-O", "-v", file, "a.txt"}, "give -O or --verbose, not both" + extractHelp},
      {{"extract", file, "a.txt", "--stdout", "--verbose"}, "give -O or --verbose, not both" + extractHelp},
      {{"extract", "-v", "-q", "-C", dir / "out", file}, "give --verbose or --quiet, not both" + extractHelp},
      {{"extract", "-qv", file}, "give --verbose or --quiet, not both" + extractHelp},
      {{"pack", "-o", dir / "out/tolvreen.exe", "--launcher", file, "--target", "posix", file},
       "give --target or --launcher, not both (see 'ferrolith pack --help')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Args));
    RunResult run = RunTool(c.Args);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err, "ferrolith: " + c.Error + "\n");
    EXPECT_EQ(run.Out, "");
    // Several rows name a path under "out", which does not exist yet; a run that created it before
    // refusing would add "out" to this listing.
    EXPECT_EQ(DirectoryNames(dir.Path()), std::vector<std::string>{"tolvreen.exe"});
  }
  // Each alone is taken.
  const std::vector<std::string> alone[] = {{"check", "--json", file},
                                           {"check", "--explain", file},
                                           {"extract", "-O", file, "a.txt"},
                                           {"extract", "-q", "-C", dir / "out", file}};
  // These runs must follow the table: the last one may create "out", which the listing above would
  // then report.
  for (const std::vector<std::string>& args : alone) {
    SCOPED_TRACE(testing::PrintToString(args));
    RunResult run = RunTool(args);
    // Only status 2 is ruled out, so a run that fails for another reason still passes.
    EXPECT_NE(run.Status, 2) << run.Err;
  }
}

}  // namespace
