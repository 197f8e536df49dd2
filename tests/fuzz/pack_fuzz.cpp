// libFuzzer target: pack's reading of the programs it is given, behind
// launcher images of each kind it tells apart.
//
// Input: the bytes of the program READER.EXE, which the launcher starts,
// packed behind a launcher image of each kind in turn (an ELF image for
// x86-64, arm64 or riscv64, a PE image for x86-64, a DOS MZ image).
// Nothing may throw anything but a ToolError, and a pack that succeeds
// must hold a program its launcher can start, as read here from the
// program's first bytes: an ELF program for the image's machine or a #!
// script behind an ELF image, a PE program for its machine behind a PE
// image, neither behind DOS.
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fuzz/scratch.h"
#include "tools/commands.h"
#include "tools/launcherfile.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  fprintf(stderr, "pack_fuzz: %s\n", what.c_str());
  abort();
}

enum Kind { Elf, Pe, Dos };

struct Image {
  Kind Is;
  uint16_t Machine;
};
const Image Images[] = {{Elf, 62}, {Elf, 183}, {Elf, 243}, {Pe, 0x8664}, {Dos, 0}};

// The first bytes of a launcher image of `image`'s kind.
std::string ImageBytes(const Image& image) {
  std::string bytes(256, '\0');
  if (image.Is == Elf) {
    std::memcpy(&bytes[0], "\x7f" "ELF\x02\x01\x01", 7);
    bytes[16] = 2;  // an executable
    bytes[18] = static_cast<char>(image.Machine & 0xFF);
    bytes[19] = static_cast<char>(image.Machine >> 8);
  } else {
    bytes[0] = 'M';
    bytes[1] = 'Z';
    if (image.Is == Pe) {
      bytes[0x3c] = static_cast<char>(0x80);
      std::memcpy(&bytes[0x80], "PE\0\0", 4);
      bytes[0x84] = static_cast<char>(image.Machine & 0xFF);
      bytes[0x85] = static_cast<char>(image.Machine >> 8);
    }
  }
  return bytes;
}

uint16_t Le16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// Whether the launcher `image` can start `program`.
bool Starts(const Image& image, const std::string& program) {
  bool elf = program.size() >= 20 && program.compare(0, 4, "\x7f" "ELF") == 0;
  bool script = !elf && program.size() >= 2 && program.compare(0, 2, "#!") == 0;
  bool pe = false;
  uint16_t machine = 0;
  if (elf) {
    machine = program[5] == 2 ? static_cast<uint16_t>(static_cast<uint8_t>(program[18]) << 8 | static_cast<uint8_t>(program[19]))
                              : Le16(program, 18);
  } else if (!script && program.size() >= 0x40 && program.compare(0, 2, "MZ") == 0) {
    uint32_t at = static_cast<uint32_t>(Le16(program, 0x3c)) | static_cast<uint32_t>(Le16(program, 0x3e)) << 16;
    size_t front = program.size() < 4096 ? program.size() : 4096;
    // A PE signature makes a PE file, even one cut short after its
    // machine, which DOS does not run either.
    if (uint64_t{at} + 6 <= front && program.compare(at, 4, std::string("PE\0\0", 4)) == 0) {
      pe = true;
      machine = Le16(program, at + 4);
    }
  }
  switch (image.Is) {
    case Elf: return (elf && machine == image.Machine) || script;
    case Pe: return pe && machine == image.Machine;
    case Dos: return !elf && !pe && !script;
  }
  return false;
}

// The files pack is given, in a folder of this process's own (on a memory
// file system where there is one), made once: an image of each kind, the
// program, kept open and written again for each input, and the folder pack
// writes into. Removed at exit.
struct Files {
  std::string Folder;
  std::string Program;
  int ProgramFd = -1;
  std::vector<std::string> Images;  // one for each of Images[], in order
};

void Write(const std::string& path, const std::string& bytes) {
  FILE* out = fopen(path.c_str(), "wb");
  if (out == nullptr || fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || fclose(out) != 0)
    Fail("cannot write " + path);
}

const Files& Made() {
  // Never destroyed, so the removal at exit still has its names.
  static const Files* made = [] {
    std::string folder = ScratchFolder("pack_fuzz");
    if (folder.empty()) Fail("no folder for the files");
    Files* files = new Files;
    files->Folder = folder;
    if (mkdir((files->Folder + "/out").c_str(), 0700) != 0) Fail("no folder for the output");
    files->Program = files->Folder + "/READER.EXE";
    files->ProgramFd = open(files->Program.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (files->ProgramFd < 0) Fail("cannot make " + files->Program);
    for (const Image& image : Images) {
      files->Images.push_back(files->Folder + "/image" + std::to_string(files->Images.size()));
      Write(files->Images.back(), ImageBytes(image));
    }
    atexit([] { std::filesystem::remove_all(Made().Folder); });
    return files;
  }();
  return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string program(reinterpret_cast<const char*>(data), size);
  const Files& files = Made();
  if (ftruncate(files.ProgramFd, 0) != 0 ||
      (size > 0 && pwrite(files.ProgramFd, data, size, 0) != static_cast<ssize_t>(size)))
    Fail("cannot write " + files.Program);
  for (size_t i = 0; i < files.Images.size(); i++) {
    const Image& image = Images[i];
    ferrolith::PackOptions options;
    options.Output = files.Folder + "/out/tolvreen.exe";
    options.Launcher = files.Images[i];
    options.Base = 4096;
    options.BaseGiven = true;
    options.Partial = true;
    options.Quiet = true;
    options.Files = {files.Program};
    std::ostringstream errors;
    try {
      ferrolith::Pack(options, {}, errors);
    } catch (const ferrolith::ToolError&) {
      continue;
    }
    if (!Starts(image, program)) Fail("packed a program its launcher cannot start");
  }
  return 0;
}
