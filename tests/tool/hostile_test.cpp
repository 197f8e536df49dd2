// Damaged and hostile launcher files, run through the commands in-process:
// every one ends in a report or a ToolError, never a crash, and extraction
// writes nowhere but its directory.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "tests/support/datafile.h"
#include "tests/tool/support.h"
#include "tools/commands.h"

namespace {

using namespace ferrolith;

constexpr int32_t Base = 300;

Bytes SoundFile() {
  return BuildLauncherFile(Base, {{"A", "EXE", Bytes(700, 'a')}, {"B", "TXT", Bytes(10, 'b')}});
}

TEST(Hostile, AFileCutAtAnyByteIsReportedAsUnsound) {
  TempDir dir;
  std::string path = dir / "tolvreen.exe";
  Bytes full = SoundFile();
  WriteFile(path, full);
  for (size_t n = full.size() + 1; n-- > 0;) {
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(n)), 0);
    // The base is given, so the header there is judged whatever is left
    // of it, Title or not.
    LauncherFile file = OpenLauncherFile(path, Base, true);
    Verdict verdict = Judge(file, true);
    EXPECT_EQ(verdict.Faults.empty(), n == full.size()) << n;
    EXPECT_EQ(verdict.LauncherStops.empty(), file.HeaderComplete()) << n;
    std::ostringstream out;
    if (file.HeaderComplete()) {
      WriteTable(out, file, verdict);
      WriteJson(out, file, verdict);
    } else {
      EXPECT_THROW(WriteTable(out, file, verdict), ToolError) << n;
    }
  }
}

// Random bytes over the count, the offsets and the first entries, and now
// and then anywhere in the header.
TEST(Hostile, RandomHeadersNeverCrashOrWriteOutsideTheDirectory) {
  TempDir dir;
  std::string path = dir / "tolvreen.exe";
  ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
  std::mt19937 random(4);
  for (int round = 0; round < 400; round++) {
    Bytes file = SoundFile();
    int changes = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < changes; i++) {
      size_t at =
          random() % 8 == 0 ? random() % HeaderSize : MemberCountField + random() % (10 + 4 * EntrySize);
      file[Base + at] = static_cast<uint8_t>(random());
    }
    WriteFile(path, file);
    try {
      LauncherFile launcher = OpenLauncherFile(path, Base, true);
      Verdict verdict = Judge(launcher, true);
      std::ostringstream out, errors;
      WriteTable(out, launcher, verdict);
      WriteJson(out, launcher, verdict);
      ExtractOptions options;
      options.Directory = dir / "out";
      options.Force = true;
      Extract(launcher, {}, options, out, errors);
    } catch (const ToolError&) {
      // A damaged title: no data file to be found, reported as such.
    }
  }
  EXPECT_EQ(DirectoryNames(dir.Path()), (std::vector<std::string>{"out", "tolvreen.exe"}));
  for (const auto& entry : std::filesystem::directory_iterator(dir / "out")) {
    EXPECT_TRUE(entry.is_regular_file() && !entry.is_symlink()) << entry.path();
    EXPECT_EQ(entry.path().filename().string().rfind(".ferrolith-", 0), std::string::npos) << entry.path();
  }
}

}  // namespace
