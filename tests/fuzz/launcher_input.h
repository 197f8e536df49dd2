// The input of the tool's fuzz targets: one byte of switches (bit 0: a base
// is given; the others are the target's own), two bytes of that base, little
// endian, then the bytes of the launcher file. The file is put in a memory
// file, which the tool opens by its /proc name, unless the target writes
// it elsewhere itself.
#ifndef TESTS_FUZZ_LAUNCHER_INPUT_H
#define TESTS_FUZZ_LAUNCHER_INPUT_H

#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tools/launcherfile.h"

struct LauncherInput {
  uint8_t Switches;
  bool BaseGiven;
  int32_t Base;
  std::vector<uint8_t> File;
  std::string Path;  // empty when the memory file could not be made or was not asked for
};

// False when `data` is too short to be an input. With `inMemory` false the
// memory file is left as it is and Path empty.
inline bool ReadLauncherInput(const uint8_t* data, size_t size, LauncherInput* input, bool inMemory = true) {
  if (size < 3) return false;
  input->Switches = data[0];
  input->BaseGiven = (data[0] & 1) != 0;
  input->Base = input->BaseGiven ? (data[1] | data[2] << 8) : DefaultDataFileBase;
  input->File.assign(data + 3, data + size);
  input->Path.clear();
  if (!inMemory) return true;
  static int fd = memfd_create("launcher", 0);
  const std::vector<uint8_t>& file = input->File;
  bool ready = fd >= 0 && ftruncate(fd, 0) == 0 &&
               (file.empty() || pwrite(fd, file.data(), file.size(), 0) == static_cast<ssize_t>(file.size()));
  input->Path = ready ? "/proc/self/fd/" + std::to_string(fd) : "";
  return true;
}

#endif
