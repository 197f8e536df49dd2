// Making a launcher file: the launcher image, zero padding up to the base,
// then the data file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tools/ferrolith.h"

namespace ferrolith {

namespace {

// The whole of a regular file. A folder, a FIFO or a device is refused
// before anything is read, so nothing can hold the tool up.
std::vector<uint8_t> ReadWhole(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw ToolError(path, std::strerror(errno));
  struct stat status;
  std::string refusal;
  if (fstat(fd, &status) != 0) {
    refusal = std::strerror(errno);
  } else if (S_ISDIR(status.st_mode)) {
    refusal = "is a directory";
  } else if (!S_ISREG(status.st_mode)) {
    refusal = "not a regular file";
  }
  std::vector<uint8_t> bytes;
  uint8_t piece[65536];
  while (refusal.empty()) {
    ssize_t n = read(fd, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) refusal = std::string("read failed: ") + std::strerror(errno);
    if (n <= 0) break;
    bytes.insert(bytes.end(), piece, piece + n);
  }
  close(fd);
  if (!refusal.empty()) throw ToolError(path, refusal);
  return bytes;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes `bytes` to `path` under a temporary name in the same folder and
// renames it into place, so a failure never leaves a half file.
void WriteAtomically(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode) {
  std::string temp = path + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back(0);
  int fd = mkstemp(name.data());
  if (fd < 0) throw ToolError(path, std::string("cannot create a temporary file: ") + std::strerror(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int error = n < 0 ? errno : ENOSPC;
      close(fd);
      unlink(name.data());
      throw ToolError(path, std::string("write failed: ") + std::strerror(error));
    }
    done += static_cast<size_t>(n);
  }
  mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, mode & ~mask) != 0 || fsync(fd) != 0 || close(fd) != 0) {
    int error = errno;
    unlink(name.data());
    throw ToolError(path, std::strerror(error));
  }
  if (rename(name.data(), path.c_str()) != 0) {
    int error = errno;
    unlink(name.data());
    throw ToolError(path, std::strerror(error));
  }
}

}  // namespace

std::string PackNameProblem(const std::string& name, std::string* stem, std::string* ext) {
  size_t dot = name.find('.');
  *stem = name.substr(0, dot);
  *ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  bool fits = !stem->empty() && stem->size() <= NameCapacity && ext->size() <= ExtCapacity &&
              ext->find('.') == std::string::npos;
  // Blanks end an argument on the launcher's command line, so a name with
  // one could never be started.
  for (unsigned char c : name) fits = fits && c > 32 && c != 127;
  if (!fits) return "member name does not fit 8.3 (NAME.EXT)";
  std::string unsafe = UnsafeNameReason(name);
  if (!unsafe.empty()) return "member name " + name + " could not be extracted: " + unsafe;
  return "";
}

void Pack(const PackOptions& options) {
  if (options.HaveBanner && options.Banner.size() > BannerCapacity) {
    throw ToolError("", "banner is " + std::to_string(options.Banner.size()) + " characters, longer than 255",
                    ExitUsage);
  }
  const std::vector<std::string>& files = options.Files;
  if (files.size() > static_cast<size_t>(MaxMembers)) throw ToolError(files[MaxMembers], "more than 100 members");
  int32_t base = options.Base;

  std::vector<uint8_t> image = ReadWhole(options.Launcher);
  if (image.size() > static_cast<size_t>(base)) {
    throw ToolError(options.Launcher, "launcher image is " + std::to_string(image.size()) +
                                          " bytes, longer than the data file base " + std::to_string(base));
  }
  std::vector<uint8_t> out = image;
  out.resize(static_cast<size_t>(base) + HeaderSize, 0);
  EncodeEmptyHeader(out.data() + base);
  if (options.HaveBanner) {
    CountedString<BannerCapacity> text{};
    AssignBytes(&text, reinterpret_cast<const uint8_t*>(options.Banner.data()),
                static_cast<int32_t>(options.Banner.size()));
    EncodeString(out.data() + base + BannerField, text);
  }

  int64_t next = HeaderSize;
  std::vector<std::string> seen;
  for (size_t i = 0; i < files.size(); i++) {
    const std::string& file = files[i];
    std::string name = UpperAscii(BaseName(file)), stem, ext;
    std::string problem = PackNameProblem(name, &stem, &ext);
    if (!problem.empty()) throw ToolError(file, problem);
    for (const std::string& other : seen) {
      if (other == name) throw ToolError(file, "duplicate member name " + name);
    }
    seen.push_back(name);
    std::vector<uint8_t> bytes = ReadWhole(file);
    if (static_cast<int64_t>(bytes.size()) > INT32_MAX) throw ToolError(file, "member is larger than 2147483647 bytes");
    if (next + static_cast<int64_t>(bytes.size()) > INT32_MAX - static_cast<int64_t>(base)) {
      throw ToolError(file, "data file would be larger than 2147483647 bytes");
    }
    MemberEntry entry{};
    AssignBytes(&entry.Name, reinterpret_cast<const uint8_t*>(stem.data()), static_cast<int32_t>(stem.size()));
    AssignBytes(&entry.Ext, reinterpret_cast<const uint8_t*>(ext.data()), static_cast<int32_t>(ext.size()));
    entry.Offset = static_cast<int32_t>(next);
    entry.Size = static_cast<int32_t>(bytes.size());
    EncodeEntry(out.data() + base, static_cast<int32_t>(i + 1), entry);
    out.insert(out.end(), bytes.begin(), bytes.end());
    next += static_cast<int64_t>(bytes.size());
  }
  uint8_t* header = out.data() + base;
  PutLe16(header + MemberCountField, static_cast<uint16_t>(files.size()));
  PutLe32(header + NextOffsetField, static_cast<int32_t>(next));
  WriteAtomically(options.Output, out, 0777);
}

}  // namespace ferrolith
