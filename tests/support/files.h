// Files and folders for the tests: temporary folders, whole-file reads and
// writes, the names in a folder, text cut into lines.
#ifndef TESTS_SUPPORT_FILES_H
#define TESTS_SUPPORT_FILES_H

#include <stdint.h>

#include <set>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A new empty folder under TMPDIR (or /tmp), removed when the test program
// ends (kept when KEEP_TEST_FOLDERS is set).
std::string MakeFolder();

// A new empty folder like MakeFolder's, removed with everything in it when
// the object goes.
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

// The names in `folder`, "." and ".." left out; none when it cannot be read.
std::set<std::string> FolderEntries(const std::string& folder);
// The same names, sorted, as a list.
std::vector<std::string> DirectoryNames(const std::string& folder);

// A whole file; a file that cannot be read throws.
Bytes ReadFile(const std::string& path);
// A whole file as text; empty when it cannot be read.
std::string ReadFileText(const std::string& path);
// Writes a new file of that name (an existing one is removed first, so a
// link in the way is replaced) with permissions `mode`; a failure throws.
void WriteFile(const std::string& path, const std::string& bytes, int mode = 0644);
void WriteFile(const std::string& path, const Bytes& bytes, int mode = 0644);

Bytes TextBytes(const std::string& text);
// `text` cut into lines, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

#endif
