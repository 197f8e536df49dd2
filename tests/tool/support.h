// Helpers for the ferrolith tests: temporary directories, whole-file reads
// and writes, and runs of the real build/ferrolith with its status and both
// output streams captured. Launcher files are built by tests/fake/data_file.h.
#ifndef TESTS_TOOL_SUPPORT_H
#define TESTS_TOOL_SUPPORT_H

#include <stdint.h>

#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return Dir; }
  std::string operator/(const std::string& name) const { return Dir + "/" + name; }

 private:
  std::string Dir;
};

Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);
Bytes TextBytes(const std::string& text);
// The names in a directory, sorted; "." and ".." left out.
std::vector<std::string> DirectoryNames(const std::string& path);

struct RunResult {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Runs build/ferrolith with `args`, standard input from /dev/null.
RunResult RunTool(const std::vector<std::string>& args);

// `text` cut into lines, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

#endif
