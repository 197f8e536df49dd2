// ferrolith new: the sample issue as a maker's starting point; and the whole
// files the maker's commands read and write.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/launcherfile.h"
#include "tools/kit.h"
#include "tools/output.h"

namespace ferrolith {

namespace {

bool IsProgram(const std::string& name) {
  size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? "" : UpperAscii(name.substr(dot));
  return ext == ".EXE" || ext == ".COM";
}

// A folder being filled under a temporary name, and what was made in it;
// all of it removed unless it was renamed into place.
struct TemporaryFolder {
  std::string Path;
  Descriptor Folder;
  Descriptor Members;
  std::vector<std::string> Files;  // relative to Path
  bool Kept = false;
  ~TemporaryFolder() {
    if (Kept || Path.empty()) return;
    for (const std::string& file : Files) unlink((Path + "/" + file).c_str());
    rmdir((Path + "/members").c_str());
    rmdir(Path.c_str());
  }
};

void WriteInto(TemporaryFolder& folder, int directory, const std::string& relative, const std::string& name,
               const uint8_t* bytes, size_t size, mode_t mode, const std::string& shown) {
  TemporaryFile out(directory, name, shown, mode);
  out.Write(bytes, size);
  out.Publish(false, false);
  folder.Files.push_back(relative + name);
}

}  // namespace

std::string MemberTargets(const std::vector<CarriedMember>& carried) {
  std::vector<std::string> targets;
  for (const CarriedMember& member : carried) {
    std::string target = member.Target;
    if (target == "any" || target == "source") continue;
    bool seen = false;
    for (const std::string& t : targets) seen = seen || t == target;
    if (!seen) targets.push_back(target);
  }
  std::string names;
  for (const std::string& t : targets) names += (names.empty() ? "" : ", ") + t;
  return names;
}

void NewIssue(const std::string& directory, const std::string& target, const std::vector<CarriedMember>& carried,
              std::ostream* notes) {
  std::vector<const CarriedMember*> members, sources;
  bool programs = false;
  for (const CarriedMember& member : carried) {
    std::string of = member.Target;
    if (of == target) programs = true;
    if (of == target || of == "any") members.push_back(&member);
    if (of == "source") sources.push_back(&member);
  }
  if (!programs) {
    throw ToolError("", "unknown target '" + target + "' (this ferrolith carries the sample issue for " +
                            MemberTargets(carried) + ")", ExitUsage);
  }

  std::string path = directory;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat status;
  const std::string NotEmpty = "exists and is not empty; new writes only into a new or empty folder";
  if (lstat(path.c_str(), &status) == 0) {
    if (!S_ISDIR(status.st_mode)) throw ToolError(directory, "exists and is not a folder");
    DIR* existing = opendir(path.c_str());
    if (existing == nullptr) throw ToolError(directory, std::strerror(errno));
    bool empty = true;
    while (const dirent* entry = readdir(existing)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) empty = false;
    }
    closedir(existing);
    if (!empty) throw ToolError(directory, NotEmpty);
  } else if (errno != ENOENT) {
    throw ToolError(directory, std::strerror(errno));
  }

  // Everything is made in a folder beside it and renamed into place whole:
  // over an empty folder, never over one that has become full meanwhile.
  TemporaryFolder folder;
  std::string pattern = DirectoryName(path) + "/.ferrolith-new-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  if (mkdtemp(name.data()) == nullptr) throw ToolError(DirectoryName(path), std::strerror(errno));
  folder.Path = name.data();
  folder.Folder = Descriptor(open(folder.Path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.Folder.Get() < 0) throw ToolError(folder.Path, std::strerror(errno));
  mode_t mask = umask(0);
  umask(mask);
  if (fchmod(folder.Folder.Get(), 0777 & ~mask) != 0) throw ToolError(folder.Path, std::strerror(errno));
  if (mkdirat(folder.Folder.Get(), "members", 0777) != 0) throw ToolError(directory, std::strerror(errno));
  folder.Members = Descriptor(openat(folder.Folder.Get(), "members", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.Members.Get() < 0) throw ToolError(directory + "/members", std::strerror(errno));

  std::string missingPictures;
  for (const CarriedMember* member : members) {
    std::string file = member->Name;
    WriteInto(folder, folder.Members.Get(), "members/", file, member->Bytes, member->Size,
              IsProgram(file) ? 0777 : 0666, directory + "/members/" + file);
    // Each picture also as a PNG to edit.
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".LBM") == 0) {
      std::string png = file.substr(0, file.size() - 4);
      for (char& c : png) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      png += ".png";
      std::string bytes;
      try {
        bytes = PngFromPicture(member->Bytes, member->Size, directory + "/" + png);
      } catch (const ToolError& error) {
        missingPictures = error.what();
        continue;
      }
      WriteInto(folder, folder.Folder.Get(), "", png, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                0666, directory + "/" + png);
    }
  }
  for (const CarriedMember* source : sources) {
    std::string text = Utf8FromCp437(std::string(reinterpret_cast<const char*>(source->Bytes), source->Size));
    WriteInto(folder, folder.Folder.Get(), "", source->Name, reinterpret_cast<const uint8_t*>(text.data()),
              text.size(), 0666, directory + "/" + source->Name);
  }
  if (fsync(folder.Members.Get()) != 0 || fsync(folder.Folder.Get()) != 0) {
    throw ToolError(directory, std::strerror(errno));
  }
  if (rename(folder.Path.c_str(), path.c_str()) != 0) {
    if (errno == ENOTEMPTY || errno == EEXIST) throw ToolError(directory, NotEmpty);
    throw ToolError(directory, std::strerror(errno));
  }
  folder.Kept = true;
  if (!missingPictures.empty() && notes != nullptr) {
    *notes << "ferrolith: " << directory << ": no chick.png or l3.png: " << missingPictures << "\n";
  }
}

std::string ReadWholeFile(const std::string& path) {
  Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.Get() < 0) throw ToolError(path, std::strerror(errno));
  struct stat status;
  if (fstat(file.Get(), &status) != 0) throw ToolError(path, std::strerror(errno));
  if (S_ISDIR(status.st_mode)) throw ToolError(path, "is a directory");
  if (!S_ISREG(status.st_mode)) throw ToolError(path, "not a regular file");
  std::string bytes;
  char piece[1 << 16];
  for (;;) {
    ssize_t n = read(file.Get(), piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ToolError(path, std::string("read failed: ") + std::strerror(errno));
    if (n == 0) break;
    bytes.append(piece, static_cast<size_t>(n));
  }
  return bytes;
}

void WriteWholeFile(const std::string& path, const std::string& bytes, unsigned mode) {
  std::string folder = DirectoryName(path);
  std::string name = BaseName(path);
  if (name.empty() || name == "." || name == "..") throw ToolError(path, "names no file");
  Descriptor directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.Get() < 0) throw ToolError(folder, std::strerror(errno));
  std::string kind = OtherKindAt(directory.Get(), name);
  if (!kind.empty()) throw ToolError(path, "is " + kind + "; only a regular file is replaced");
  TemporaryFile out(directory.Get(), name, path, static_cast<mode_t>(mode));
  out.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  out.Publish(true, true);
}

}  // namespace ferrolith
