// pack behind every carried launcher with a program of every kind the tool
// tells apart as the reader it starts: ELF programs of each machine, PE
// programs of each machine, a DOS MZ program, a raw .COM image and a #!
// script. One table: the launchers that start each kind; every other one
// refuses it, naming the program, what it is and what that launcher starts,
// and writes nothing unless --force.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "tests/tool/support.h"

namespace {

std::string Le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// The first bytes of an ELF executable: 32- or 64-bit, little-endian.
std::string ElfProgram(unsigned machine, bool wide) {
  std::string bytes = std::string("\x7f" "ELF", 4) + static_cast<char>(wide ? 2 : 1) + "\x01\x01";
  bytes.resize(16, '\0');
  bytes += Le16(2) + Le16(machine) + std::string("\x01\0\0\0", 4);  // an executable, version 1
  bytes.resize(wide ? 64 : 52, '\0');
  bytes.resize(512, '\xCC');
  return bytes;
}

// A Windows console executable (PE32+, or PE32 for i386).
std::string PeProgram(unsigned machine) {
  bool wide = machine != 0x14c;
  std::string bytes = "MZ";
  bytes.resize(0x3c, '\0');
  bytes += std::string("\x80\0\0\0", 4);
  bytes.resize(0x80, '\0');
  bytes += std::string("PE\0\0", 4) + Le16(machine) + Le16(0) + std::string(12, '\0') + Le16(wide ? 0xF0 : 0xE0) +
           Le16(wide ? 0x22 : 0x102);
  std::string optional = Le16(wide ? 0x20b : 0x10b);
  optional.resize(68, '\0');
  optional += Le16(3);  // the console subsystem
  bytes += optional;
  bytes.resize(1024, '\0');
  return bytes;
}

// A DOS program: an MZ header of one page, no relocations.
std::string DosProgram() {
  std::string bytes = "MZ" + Le16(32) + Le16(1) + Le16(0) + Le16(2) + Le16(0) + Le16(0xFFFF);
  bytes.resize(32, '\0');
  bytes += "\xB8\x00\x4C\xCD\x21";
  return bytes;
}

// The machine this tool runs on, as its own ELF header names it: the
// portable and the lean POSIX images are built for it.
unsigned HostMachine() {
  std::ifstream self("/proc/self/exe", std::ios::binary);
  char header[20] = {};
  self.read(header, sizeof header);
  return static_cast<uint8_t>(header[18]) | static_cast<uint8_t>(header[19]) << 8;
}

struct Kind {
  const char* Label;
  std::string Bytes;
  std::string Is;                   // as pack describes it
  std::set<std::string> StartedBy;  // the launcher kinds that start it
};

TEST(Programs, EachLauncherStartsOnlyWhatItsSystemRuns) {
  // The carried targets, from --version, and the kind of each launcher.
  std::string version = RunTool({"--version"}).Out;
  std::vector<std::pair<std::string, std::string>> targets;
  std::regex line("\n  ([a-z0-9-]+)  \\(");
  for (std::sregex_iterator it(version.begin(), version.end(), line), end; it != end; ++it) {
    std::string target = (*it)[1];
    std::string kind = target == "dos"                ? "dos"
                       : target == "windows"          ? "pe-x86-64"
                       : target == "linux-arm64"      ? "elf-arm64"
                       : target == "linux-riscv64"    ? "elf-riscv"
                       : target == "linux-x86-64"     ? "elf-x86-64"
                       : HostMachine() == 62          ? "elf-x86-64"
                       : HostMachine() == 183         ? "elf-arm64"
                                                      : "elf-riscv";
    targets.emplace_back(target, kind);
  }
  ASSERT_GE(targets.size(), 1u) << version;
  const std::set<std::string> elfLaunchers = {"elf-x86-64", "elf-arm64", "elf-riscv"};
  const Kind kinds[] = {
      {"ELF for i386", ElfProgram(3, false), "an ELF program for i386", {}},
      {"ELF for arm", ElfProgram(40, false), "an ELF program for arm", {}},
      {"ELF for x86-64", ElfProgram(62, true), "an ELF program for x86-64", {"elf-x86-64"}},
      {"ELF for arm64", ElfProgram(183, true), "an ELF program for arm64", {"elf-arm64"}},
      {"ELF for riscv64", ElfProgram(243, true), "an ELF program for riscv", {"elf-riscv"}},
      {"ELF for MIPS", ElfProgram(8, false), "an ELF program for machine 8", {}},
      {"PE for i386", PeProgram(0x14c), "a Windows program (PE) for i386", {}},
      {"PE for x86-64", PeProgram(0x8664), "a Windows program (PE) for x86-64", {"pe-x86-64"}},
      {"PE for arm64", PeProgram(0xaa64), "a Windows program (PE) for arm64", {}},
      {"DOS MZ", DosProgram(), "a DOS program (MZ executable)", {"dos"}},
      // Cut inside its file header, before the Characteristics: no
      // program of any system.
      {"PE cut inside its file header", PeProgram(0x8664).substr(0, 0x80 + 23),
       "a Windows file (PE) not marked executable for x86-64", {}},
      {"raw .COM image", "\xB8\x00\x4C\xCD\x21", "neither an ELF, PE or MZ program nor a #! script", {"dos"}},
      {"#! script", "#!/bin/sh\nexit 0\n", "a #! script", elfLaunchers},
  };
  const std::map<std::string, std::string> starts = {
      {"elf-x86-64", "an ELF program for x86-64 or a #! script"},
      {"elf-arm64", "an ELF program for arm64 or a #! script"},
      {"elf-riscv", "an ELF program for riscv or a #! script"},
      {"pe-x86-64", "a Windows program (PE) for x86-64"},
      {"dos", "a DOS program (an MZ executable or a raw .COM image)"},
  };
  for (const Kind& kind : kinds) {
    for (const auto& [target, launcher] : targets) {
      SCOPED_TRACE(std::string(kind.Label) + " behind " + target);
      TempDir dir;
      WriteFile(dir / "READER.EXE", kind.Bytes, 0755);
      ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
      std::vector<std::string> args = {"pack", "-q", "--partial", "--target", target, "-o", dir / "out/tolvreen.exe",
                                       dir / "READER.EXE"};
      RunResult run = RunTool(args);
      if (kind.StartedBy.count(launcher) != 0) {
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(DirectoryNames(dir / "out"), std::vector<std::string>{"tolvreen.exe"});
        continue;
      }
      EXPECT_EQ(run.Status, 1);
      EXPECT_EQ(run.Err, "ferrolith: " + dir / "READER.EXE" + ": is " + kind.Is + ", which the " + target +
                             " launcher cannot start; it starts " + starts.at(launcher) + "\nferrolith: " +
                             dir / "out/tolvreen.exe" + ": not written: 1 program it starts is not for the " +
                             target + " launcher (--force writes it anyway)\n");
      EXPECT_EQ(DirectoryNames(dir / "out"), std::vector<std::string>{});
      args.insert(args.begin() + 1, "--force");
      EXPECT_EQ(RunTool(args).Status, 0);
      EXPECT_EQ(DirectoryNames(dir / "out"), std::vector<std::string>{"tolvreen.exe"});
    }
  }
}

}  // namespace
