#include "tests/support/files.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace {

std::vector<std::string> MadeFolders;

// The folders go when the test program ends, unless KEEP_TEST_FOLDERS is
// set to look into them.
void RemoveMadeFolders() {
  const char* keep = getenv("KEEP_TEST_FOLDERS");
  if (keep != nullptr && *keep != 0) return;
  for (const std::string& folder : MadeFolders) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
}

std::string NewFolder() {
  const char* root = getenv("TMPDIR");
  std::string pattern = std::string(root && *root ? root : "/tmp") + "/tolvreen-test-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return name.data();
}

}  // namespace

std::string MakeFolder() {
  std::string folder = NewFolder();
  if (MadeFolders.empty()) std::atexit(RemoveMadeFolders);
  MadeFolders.push_back(folder);
  return folder;
}

TempDir::TempDir() : Dir(NewFolder()) {}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(Dir, ignored);
}

std::set<std::string> FolderEntries(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::vector<std::string> DirectoryNames(const std::string& folder) {
  std::set<std::string> names = FolderEntries(folder);
  return std::vector<std::string>(names.begin(), names.end());
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes, int mode) {
  unlink(path.c_str());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
  chmod(path.c_str(), static_cast<mode_t>(mode));
}

void WriteFile(const std::string& path, const Bytes& bytes, int mode) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()), mode);
}

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}
