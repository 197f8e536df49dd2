// ferrolith release as a maker uses it: one issue folder, made by new and
// given a text of its own, released for every target the tool carries.
// Each launcher file is judged by the tool's check, summed in SHA256SUMS,
// and run by the real launcher of its target: POSIX directly, the lean
// images of other architectures through qemu-user, Windows under Wine,
// DOS in DOSBox; each reader prints the maker's title.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/dosbox.h"
#include "tests/tool/support.h"
#ifdef WINE_PREFIX
#include "tests/windows/wine.h"
#endif

namespace {

namespace fs = std::filesystem;

// The maker's title: accented letters, a glyph of the code page's control
// bytes, and curly quotes that --replace makes straight.
const char Title[] = "\xC3\x89" "dition \xE2\x98\xBA du num\xC3\xA9ro \xE2\x80\x9C" "un\xE2\x80\x9D";
// The same as the reader writes it: UTF-8 on POSIX and Windows, code page
// 437 bytes on DOS.
const char TitleShown[] = "\xC3\x89" "dition \xE2\x98\xBA du num\xC3\xA9ro \"un\"";
const char TitleCp437[] = "\x90" "dition \x01 du num\x82" "ro \"un\"";

std::vector<std::string> Targets() {
  std::vector<std::string> targets;
  std::string names = TARGET_NAMES;
  for (size_t at = 0; at <= names.size();) {
    size_t end = std::min(names.find(", ", at), names.size());
    targets.push_back(names.substr(at, end - at));
    at = end + 2;
  }
  return targets;
}

class Release : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    Dir = new TempDir;
    std::string issue = *Dir / "issue";
    ASSERT_EQ(RunTool({"new", "-q", issue}).Status, 0);
    WriteFile(issue + "/text.txt", std::string(Title) + "\n\n" + ReadFileText(issue + "/text.txt"));
    RunResult text = RunTool({"text", "--replace", issue + "/text.txt", "-o", issue + "/members/R7.BIN"});
    ASSERT_EQ(text.Status, 0) << text.Err;
    std::vector<std::string> release = {"release", issue, *Dir / "out"};
#ifdef EMULATOR_DIR
    release.insert(release.begin() + 1, {"--emulator", EMULATOR_DIR});
#else
    release.insert(release.begin() + 1, "--no-web");
#endif
    Released = new RunResult(RunTool(release));
  }
  static void TearDownTestSuite() {
    delete Released;
    delete Dir;
  }
  static std::string Out(const std::string& target) { return *Dir / ("out/" + target); }
  static TempDir* Dir;
  static RunResult* Released;
};

TempDir* Release::Dir = nullptr;
RunResult* Release::Released = nullptr;

TEST_F(Release, WritesEveryTargetJudgedAndSummed) {
  ASSERT_EQ(Released->Status, 0) << Released->Err;
  std::vector<std::string> targets = Targets();
  std::vector<std::string> lines = Lines(Released->Out);
  std::vector<std::string> names = {"SHA256SUMS"};
#ifdef EMULATOR_DIR
  // The web page plays the DOS release.
  ASSERT_EQ(lines.size(), targets.size() + 1) << Released->Out;
  EXPECT_EQ(lines.back().rfind(*Dir / "out/web: a page folder playing " + Out("dos") + "/tolvreen.exe in emulators ", 0),
            0u)
      << lines.back();
  EXPECT_EQ(ReadFile(*Dir / "out/web/TOLVREEN.EXE"), ReadFile(Out("dos") + "/tolvreen.exe"));
  EXPECT_TRUE(fs::exists(*Dir / "out/web/index.html"));
  names.push_back("web");
  lines.pop_back();
#endif
  ASSERT_EQ(lines.size(), targets.size()) << Released->Out;
  for (size_t i = 0; i < targets.size(); i++) {
    SCOPED_TRACE(targets[i]);
    names.push_back(targets[i]);
    std::string file = Out(targets[i]) + "/tolvreen.exe";
    EXPECT_EQ(lines[i].rfind(file + ": " + targets[i] + " launcher, 11 members, ", 0), 0u) << lines[i];
    // The host's lean image (linux-x86-64) runs the programs carried as posix.
    std::string programs = targets[i] == "linux-x86-64" ? "posix" : targets[i];
    EXPECT_NE(lines[i].find(" bytes, sound; the carried " + programs + " programs "), std::string::npos) << lines[i];
    EXPECT_EQ(DirectoryNames(Out(targets[i])), std::vector<std::string>{"tolvreen.exe"});
    RunResult check = RunTool({"check", file});
    EXPECT_EQ(check.Status, 0) << check.Out;
    EXPECT_NE(check.Out.find(": sound: 11 members, "), std::string::npos) << check.Out;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(DirectoryNames(*Dir / "out"), names);
  RunResult sums = RunProgram(*Dir / "out", {"/usr/bin/sha256sum", "-c", "SHA256SUMS"}, {.NoInput = true});
  EXPECT_EQ(sums.Status, 0) << sums.Out;
  EXPECT_EQ(Lines(sums.Out).size(), targets.size()) << sums.Out;
}

// Whether the kernel hands programs of `target` (a lean image of another
// architecture) to qemu-user: "" when it does, else why not.
std::string WhyNotRunnable(const std::string& target) {
  std::string handler = target == "linux-arm64" ? "qemu-aarch64" : "qemu-riscv64";
  std::string path = "/proc/sys/fs/binfmt_misc/" + handler;
  if (!fs::exists(path) || ReadFileText(path).rfind("enabled", 0) != 0) {
    return "binfmt_misc does not hand these programs to " + handler;
  }
  return "";
}

// The reader alone (any argument), its text written as plain text.
TEST_F(Release, EachRunsBehindItsRealLauncherWithTheMakersText) {
  ASSERT_EQ(Released->Status, 0) << Released->Err;
  for (const std::string& target : Targets()) {
    SCOPED_TRACE(target);
    TempDir run;
    Bytes file = ReadFile(Out(target) + "/tolvreen.exe");
    if (target == "dos") {
#ifdef DOS_RUNS
      DosBox box;
      box.MakeFolder("WORK");
      box.Put("WORK\\TOLVREEN.EXE", file);
      ASSERT_EQ(box.Run({"cd \\WORK", "TOLVREEN.EXE x > OUT.TXT"}, 60), 0) << "DOSBox did not finish";
      EXPECT_NE(box.ReadText("WORK\\OUT.TXT").find(TitleCp437), std::string::npos) << box.ReadText("WORK\\OUT.TXT");
#endif
      continue;
    }
    WriteFile(run / "tolvreen.exe", file, 0755);
    RunResult reader;
    if (target == "windows") {
#ifdef WINE_PREFIX
      reader = RunProgram(run.Path(), InWine(run.Path(), "tolvreen.exe", {"x"}), InPrefix({.NoInput = true}));
#else
      continue;
#endif
    } else {
      if (target == "linux-arm64" || target == "linux-riscv64") {
        std::string why = WhyNotRunnable(target);
        if (!why.empty()) {
          std::printf("left out: the %s release's run (%s)\n", target.c_str(), why.c_str());
          continue;
        }
      }
      reader = RunProgram(run.Path(), {"./tolvreen.exe", "x"}, {.NoInput = true});
    }
    EXPECT_EQ(reader.Status, 0) << reader.Out;
    EXPECT_NE(reader.Out.find(TitleShown), std::string::npos) << reader.Out;
    EXPECT_EQ(DirectoryNames(run.Path()), std::vector<std::string>{"tolvreen.exe"});
  }
}

}  // namespace
