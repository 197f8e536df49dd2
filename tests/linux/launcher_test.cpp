// A lean Linux image of another architecture (LINUX_ARCH), run as a
// process through the kernel's binfmt_misc and qemu-user, so that the
// programs it starts run too, whatever their architecture: the shared cases
// (tests/support/launcher_cases.h), its show against the host's, the
// signals of a started program, and the image's hardening as its headers
// state it (its start-up at run time is tested by the run-time's probe,
// tests/runtime/). Where binfmt_misc does not run the architecture's
// programs, every test here says it is left out (binfmt.cpp).
#include <elf.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>

#include "launcher/base.h"
#include "tests/support/files.h"
#include "tests/support/launcher_cases.h"
#include "tests/support/process.h"
#include "tests/support/process_runner.h"
#include "tests/support/show.h"

namespace fs = std::filesystem;

namespace {

const LauncherRunner& Linux() {
  static const LauncherRunner runner = ProcessRunner({
      .Target = std::string("Linux ") + LINUX_ARCH,
      .Image = LAUNCHER_IMAGE,
      .Base = ImageDataFileBase,
      .Options = {.DeadlineSeconds = 60},
      .Program = ScriptWitness,
      .LeftOut = {{IgnoringParentRow,
                   "qemu-user gives the signals ignored as it starts handlers of its own, which the programs "
                   "it starts then find at their default actions"}},
  });
  return runner;
}

LAUNCHER_CASES(LinuxLauncher, Linux)

TEST(LinuxLauncher, ProgramsStartWithTheSignalActionsOfTheShell) { CheckProgramSignalActions(Linux()); }

// SIGTERM sent to the launcher while a program runs is passed on to the
// program; once it has ended the launcher starts no other, removes what it
// wrote but the pictures, and ends by the same signal.
TEST(LinuxLauncher, ARequestToEndIsPassedOnAndEndsTheLauncherByIt) {
  std::vector<TestMember> members = ShowMembers(Linux());
  for (TestMember& m : members) {
    if (m.Name == "EIGHT") m.Bytes = TextBytes("#!/bin/sh\necho eight >> log.txt\nexec sleep 60\n");
  }
  std::string folder = MakeShow(Linux(), members);
  RunOptions options = {.NoInput = true, .DeadlineSeconds = 60};
  options.WhileRunning = [&](pid_t launcher) {
    // The program is under way once the launcher's child is sleep.
    EXPECT_TRUE(WaitUntil([&] { return ChildRuns(launcher, "sleep"); }, 40)) << "the program never ran";
    kill(launcher, SIGTERM);
  };
  RunResult run = RunProgram(folder, {folder + "/tolvreen.exe"}, options);
  ASSERT_FALSE(run.TimedOut) << run.Out;
  EXPECT_EQ(run.Status, 128 + SIGTERM) << run.Out;
  EXPECT_EQ(ReadFileText(folder + "/log.txt"), "eight\n");
  EXPECT_EQ(run.Out, Waiting);
  EXPECT_EQ(FolderEntries(folder), (std::set<std::string>{"tolvreen.exe", "CHICK.LBM", "L3.LBM", "log.txt"}));
}

// The architecture's show, the launcher with the sample issue's programs
// built for it, runs unattended as the host's show does: the same programs
// in the same order write the same text, the credits end it, and only the
// pictures stay.
TEST(LinuxLauncher, TheShowRunsAsTheHostsDoes) {
  RunResult runs[2];
  const char* shows[2] = {SHOW_FILE, HOST_SHOW_FILE};
  for (int i = 0; i < 2; i++) {
    std::string folder = MakeFolder();
    fs::copy_file(shows[i], folder + "/tolvreen.exe");
    runs[i] = RunProgram(folder, {folder + "/tolvreen.exe"}, {.NoInput = true, .DeadlineSeconds = 60});
    EXPECT_EQ(runs[i].Status, 0) << shows[i] << "\n" << runs[i].Out;
    EXPECT_EQ(FolderEntries(folder), (std::set<std::string>{"tolvreen.exe", "CHICK.LBM", "L3.LBM"}))
        << shows[i];
  }
  const std::string& out = runs[0].Out;
  EXPECT_EQ(out.rfind(Waiting, 0), 0u) << out;
  EXPECT_TRUE(out.size() >= Credits.size() &&
              out.compare(out.size() - Credits.size(), Credits.size(), Credits) == 0)
      << out;
  EXPECT_EQ(runs[0].Out, runs[1].Out);
}

// Its headers ask for what the C library's programs get: a position-
// independent executable of this architecture whose segments are never
// writable and executable at once, a stack that is not executable, and
// nothing for the loader to relocate.
TEST(LinuxLauncher, TheImageAsksForNoWritableCode) {
  std::vector<uint8_t> image = ReadFile(LAUNCHER_IMAGE);
  ASSERT_GE(image.size(), sizeof(Elf64_Ehdr));
  EXPECT_LE(image.size(), static_cast<size_t>(ImageDataFileBase));
  Elf64_Ehdr header;
  memcpy(&header, image.data(), sizeof header);
  EXPECT_EQ(header.e_type, ET_DYN);
  EXPECT_EQ(header.e_machine, ELF_MACHINE);
  bool stack = false;
  for (int i = 0; i < header.e_phnum; i++) {
    Elf64_Phdr segment;
    ASSERT_LE(header.e_phoff + (i + 1) * sizeof segment, image.size());
    memcpy(&segment, image.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    EXPECT_FALSE((segment.p_flags & PF_W) && (segment.p_flags & PF_X)) << "segment " << i;
    EXPECT_NE(segment.p_type, static_cast<uint32_t>(PT_INTERP)) << "segment " << i;
    EXPECT_NE(segment.p_type, static_cast<uint32_t>(PT_DYNAMIC)) << "segment " << i;
    if (segment.p_type == PT_GNU_STACK) {
      stack = true;
      EXPECT_EQ(segment.p_flags & PF_X, 0u);
    }
  }
  EXPECT_TRUE(stack);
}

}  // namespace
