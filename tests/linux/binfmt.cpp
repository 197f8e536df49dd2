// The entry of each test program of a lean Linux image of another
// architecture (LINUX_ARCH): where binfmt_misc does not hand the
// architecture's programs to qemu-user (BINFMT_HANDLER), the program's
// tests are skipped, each saying that it was left out and why.
#include <gtest/gtest.h>
#include <stdio.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

// Whether the kernel runs the image: binfmt_misc mounted, its handler for
// the architecture enabled.
std::string WhyNotRunnable() {
  std::string handler = std::string("/proc/sys/fs/binfmt_misc/") + BINFMT_HANDLER;
  if (!fs::exists("/proc/sys/fs/binfmt_misc/status")) return "binfmt_misc is not mounted";
  if (ReadFileText("/proc/sys/fs/binfmt_misc/status").rfind("enabled", 0) != 0)
    return "binfmt_misc is disabled";
  if (!fs::exists(handler)) return std::string(BINFMT_HANDLER) + " is not registered with binfmt_misc";
  if (ReadFileText(handler).rfind("enabled", 0) != 0) return std::string(BINFMT_HANDLER) + " is disabled";
  return "";
}

}  // namespace

// The tests' entry, in place of GoogleTest's: it lists the tests as always,
// and runs them only where the kernel can run the architecture's programs.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string why = WhyNotRunnable();
  if (!why.empty() && !::testing::GTEST_FLAG(list_tests)) {
    printf("[  SKIPPED ] %s: left out: the Linux %s tests (%s)\n", ::testing::GTEST_FLAG(filter).c_str(),
           LINUX_ARCH, why.c_str());
    return 0;
  }
  return RUN_ALL_TESTS();
}
