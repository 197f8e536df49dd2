// A folder of a fuzz target's own for the files it works on: in memory
// (/dev/shm) where that can be written, else in /tmp.
#ifndef TESTS_FUZZ_SCRATCH_H
#define TESTS_FUZZ_SCRATCH_H

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

// A new folder whose name starts with `target`; empty when none could be
// made. The target removes it at exit.
inline std::string ScratchFolder(const char* target) {
  std::string pattern = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/" + target + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  return mkdtemp(name.data()) == nullptr ? std::string() : std::string(name.data());
}

#endif
