// ferrolith: builds launcher files (a launcher image with a data file
// appended). It writes the format through the same record definitions the
// launcher reads it with.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "memberstore/datafile.h"

namespace {

constexpr int32_t DefaultBase = 9008;
constexpr const char* Version = "ferrolith 0.1";

[[noreturn]] void Die(const std::string& file, const std::string& what, int status = 1) {
  if (file.empty()) {
    std::fprintf(stderr, "ferrolith: %s\n", what.c_str());
  } else {
    std::fprintf(stderr, "ferrolith: %s: %s\n", file.c_str(), what.c_str());
  }
  std::exit(status);
}

[[noreturn]] void Usage(const std::string& what) { Die("", what + " (see 'ferrolith --help')", 2); }

std::vector<uint8_t> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Die(path, std::strerror(errno));
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) Die(path, "read failed");
  return bytes;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string UpperAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// A member name as the launcher can find it: a stem of 1 to 8 and an
// extension of up to 3 characters, one dot at the most, no control
// characters, blanks or path separators.
bool ValidMemberName(const std::string& name, std::string* stem, std::string* ext) {
  size_t dot = name.find('.');
  *stem = name.substr(0, dot);
  *ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (stem->empty() || stem->size() > NameCapacity || ext->size() > ExtCapacity) return false;
  if (ext->find('.') != std::string::npos) return false;
  for (unsigned char c : name) {
    if (c <= 32 || c == '/' || c == '\\' || c == ':' || c == 127) return false;
  }
  return true;
}

// Writes `bytes` to `path` under a temporary name in the same folder and
// renames it into place, so a failure never leaves a half file.
void WriteAtomically(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode) {
  std::string temp = path + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back(0);
  int fd = mkstemp(name.data());
  if (fd < 0) Die(path, std::string("cannot create a temporary file: ") + std::strerror(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int error = errno;
      close(fd);
      unlink(name.data());
      Die(path, std::string("write failed: ") + std::strerror(n < 0 ? error : ENOSPC));
    }
    done += static_cast<size_t>(n);
  }
  mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, mode & ~mask) != 0 || fsync(fd) != 0 || close(fd) != 0) {
    int error = errno;
    unlink(name.data());
    Die(path, std::strerror(error));
  }
  if (rename(name.data(), path.c_str()) != 0) {
    int error = errno;
    unlink(name.data());
    Die(path, std::strerror(error));
  }
}

int32_t ParseBase(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(text.c_str(), &end, 0);
  if (text.empty() || *end != 0 || errno != 0 || value < 0 || value > INT32_MAX - HeaderSize) {
    Usage("invalid base '" + text + "'");
  }
  return static_cast<int32_t>(value);
}

const char PackHelp[] =
    "Usage: ferrolith pack -o OUT --launcher IMAGE [--base N] [--banner TEXT] FILE...\n"
    "Writes OUT: the launcher IMAGE padded with zero bytes to the base (default 9008),\n"
    "then a data file carrying each FILE as a member named after it (upper case, 8.3).\n"
    "  -o, --output OUT    the launcher file to write (replaced when complete)\n"
    "  --launcher IMAGE    the launcher image; it must not be longer than the base\n"
    "  --base N            the data file's position in OUT (default 9008)\n"
    "  --banner TEXT       the header's banner instead of the Notice (at most 255)\n";

int Pack(int argc, char** argv) {
  std::string output, launcher;
  std::string banner;
  bool haveBanner = false;
  int32_t base = DefaultBase;
  std::vector<std::string> files;
  for (int i = 0; i < argc; i++) {
    std::string arg = argv[i];
    auto value = [&](const std::string& option) -> std::string {
      size_t eq = arg.find('=');
      if (arg.rfind("--", 0) == 0 && eq != std::string::npos) return arg.substr(eq + 1);
      if (i + 1 >= argc) Usage("option '" + option + "' needs a value");
      return argv[++i];
    };
    auto is = [&](const char* name) { return arg == name || arg.rfind(std::string(name) + "=", 0) == 0; };
    if (arg == "--help" || arg == "-h") {
      std::fputs(PackHelp, stdout);
      return 0;
    } else if (arg == "-o" || is("--output")) {
      output = value("--output");
    } else if (is("--launcher")) {
      launcher = value("--launcher");
    } else if (is("--base")) {
      base = ParseBase(value("--base"));
    } else if (is("--banner")) {
      banner = value("--banner");
      haveBanner = true;
    } else if (arg == "--") {
      for (i++; i < argc; i++) files.push_back(argv[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      Usage("unknown option '" + arg + "'");
    } else {
      files.push_back(arg);
    }
  }
  if (output.empty()) Usage("pack needs -o OUT");
  if (launcher.empty()) Usage("pack needs --launcher IMAGE");
  if (haveBanner && banner.size() > BannerCapacity) {
    Usage("banner is " + std::to_string(banner.size()) + " characters, longer than 255");
  }
  if (files.size() > static_cast<size_t>(MaxMembers)) {
    Die(files[MaxMembers], "more than 100 members");
  }

  std::vector<uint8_t> image = ReadWhole(launcher);
  if (image.size() > static_cast<size_t>(base)) {
    Die(launcher, "launcher image is " + std::to_string(image.size()) +
                      " bytes, longer than the data file base " + std::to_string(base));
  }
  std::vector<uint8_t> out = image;
  out.resize(static_cast<size_t>(base) + HeaderSize, 0);
  uint8_t* header = out.data() + base;
  EncodeEmptyHeader(header);
  if (haveBanner) {
    CountedString<BannerCapacity> text{};
    AssignBytes(&text, reinterpret_cast<const uint8_t*>(banner.data()), static_cast<int32_t>(banner.size()));
    EncodeString(header + BannerField, text);
  }

  int64_t next = HeaderSize;
  std::vector<std::string> seen;
  for (size_t i = 0; i < files.size(); i++) {
    const std::string& file = files[i];
    std::string name = UpperAscii(BaseName(file)), stem, ext;
    if (!ValidMemberName(name, &stem, &ext)) Die(file, "member name does not fit 8.3 (NAME.EXT)");
    for (const std::string& other : seen) {
      if (other == name) Die(file, "duplicate member name " + name);
    }
    seen.push_back(name);
    std::vector<uint8_t> bytes = ReadWhole(file);
    if (static_cast<int64_t>(bytes.size()) > INT32_MAX) Die(file, "member is larger than 2147483647 bytes");
    if (next + static_cast<int64_t>(bytes.size()) > INT32_MAX - static_cast<int64_t>(base)) {
      Die(file, "data file would be larger than 2147483647 bytes");
    }
    MemberEntry entry{};
    AssignBytes(&entry.Name, reinterpret_cast<const uint8_t*>(stem.data()), static_cast<int32_t>(stem.size()));
    AssignBytes(&entry.Ext, reinterpret_cast<const uint8_t*>(ext.data()), static_cast<int32_t>(ext.size()));
    entry.Offset = static_cast<int32_t>(next);
    entry.Size = static_cast<int32_t>(bytes.size());
    header = out.data() + base;
    EncodeEntry(header, static_cast<int32_t>(i + 1), entry);
    out.insert(out.end(), bytes.begin(), bytes.end());
    next += static_cast<int64_t>(bytes.size());
  }
  header = out.data() + base;
  PutLe16(header + MemberCountField, static_cast<uint16_t>(files.size()));
  PutLe32(header + NextOffsetField, static_cast<int32_t>(next));
  WriteAtomically(output, out, 0777);
  return 0;
}

const char Help[] =
    "Usage: ferrolith COMMAND [OPTION]... [ARG]...\n"
    "Builds launcher files: a launcher image with a data file of members appended.\n"
    "\n"
    "Commands:\n"
    "  pack     write a launcher file from a launcher image and member files\n"
    "\n"
    "  --help     show this text (or 'ferrolith COMMAND --help')\n"
    "  --version  show the version\n"
    "\n"
    "Exit status: 0 success, 1 a file that is not sound or could not be written,\n"
    "2 a usage error.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) Usage("no command given");
  std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(Help, stdout);
    return 0;
  }
  if (command == "--version") {
    std::puts(Version);
    return 0;
  }
  if (command == "pack") return Pack(argc - 2, argv + 2);
  Usage("unknown command '" + command + "'");
}
