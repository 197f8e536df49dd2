// Getting members back out of a launcher file. The names come from the file
// and are not trusted: each output is created inside the chosen directory
// only, never through a symbolic link, under a temporary name that is
// renamed into place once the member is complete.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "tools/ferrolith.h"

namespace ferrolith {

namespace {

// Programs get execute permission, as DOS runs them by their extension;
// the umask applies as for any new file.
mode_t ModeForName(const std::string& name) {
  size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? "" : UpperAscii(name.substr(dot + 1));
  return ext == "EXE" || ext == "COM" || ext == "BAT" ? 0777 : 0666;
}

struct Output {
  int Directory;
  std::string Shown;  // the output's path as messages name it
  std::string Name;
};

// Creates a temporary file next to the output. O_EXCL never follows a
// symbolic link, so a planted link is never written through.
Descriptor CreateTemporary(const Output& output, mode_t mode, std::string* temporary) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; attempt++) {
    *temporary = ".ferrolith-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
    int fd = openat(output.Directory, temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    mode);
    if (fd >= 0) return Descriptor(fd);
    if (errno != EEXIST) {
      throw ToolError(output.Shown, std::string("cannot create a temporary file: ") + std::strerror(errno));
    }
  }
  throw ToolError(output.Shown, "cannot create a temporary file: too many left behind");
}

void WriteAll(int fd, const uint8_t* bytes, size_t count, const std::string& shown) {
  while (count > 0) {
    ssize_t n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ToolError(shown, std::string("write failed: ") + std::strerror(errno));
    if (n == 0) throw ToolError(shown, "write failed: no room");
    bytes += n;
    count -= static_cast<size_t>(n);
  }
}

const char Exists[] = "exists; --force replaces it";

// Moves the finished temporary file to its name. Without `force` an existing
// name is kept, even one that appeared while the member was copied.
void Publish(const Output& output, const std::string& temporary, bool force) {
  if (force) {
    if (renameat(output.Directory, temporary.c_str(), output.Directory, output.Name.c_str()) == 0) return;
    throw ToolError(output.Shown, std::strerror(errno));
  }
  if (renameat2(output.Directory, temporary.c_str(), output.Directory, output.Name.c_str(), RENAME_NOREPLACE) ==
      0) {
    return;
  }
  if (errno == EEXIST) throw ToolError(output.Shown, Exists);
  if (errno != EINVAL && errno != ENOSYS) throw ToolError(output.Shown, std::strerror(errno));
  // A file system without RENAME_NOREPLACE: a hard link is refused just as
  // well when the name exists.
  if (linkat(output.Directory, temporary.c_str(), output.Directory, output.Name.c_str(), 0) != 0) {
    throw ToolError(output.Shown, errno == EEXIST ? std::string(Exists) : std::string(std::strerror(errno)));
  }
  unlinkat(output.Directory, temporary.c_str(), 0);
}

void WriteMember(const LauncherFile& file, const MemberEntry& entry, const Output& output, bool force) {
  struct stat status;
  if (!force && fstatat(output.Directory, output.Name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    throw ToolError(output.Shown, Exists);
  }
  std::string temporary;
  Descriptor out = CreateTemporary(output, ModeForName(output.Name), &temporary);
  try {
    std::vector<uint8_t> buffer(1 << 16);
    int64_t position = int64_t{file.Base} + entry.Offset;
    int64_t remaining = entry.Size;
    while (remaining > 0) {
      size_t piece = remaining < static_cast<int64_t>(buffer.size()) ? static_cast<size_t>(remaining) : buffer.size();
      ReadExactly(file, position, buffer.data(), piece);
      WriteAll(out.Get(), buffer.data(), piece, output.Shown);
      position += static_cast<int64_t>(piece);
      remaining -= static_cast<int64_t>(piece);
    }
    if (close(out.Release()) != 0) throw ToolError(output.Shown, std::strerror(errno));
    Publish(output, temporary, force);
  } catch (...) {
    unlinkat(output.Directory, temporary.c_str(), 0);
    throw;
  }
}

}  // namespace

int Extract(const LauncherFile& file, const std::vector<std::string>& names, const ExtractOptions& options,
            std::ostream& log, std::ostream& errors) {
  RequireCompleteHeader(file);
  Descriptor directory(open(options.Directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.Get() < 0) throw ToolError(options.Directory, std::strerror(errno));

  int status = ExitOk;
  auto fail = [&](const std::string& about, const std::string& what) {
    errors << "ferrolith: " << about << ": " << what << "\n";
    status = ExitUnsound;
  };

  // Entries to write: of those with the same name only the last, as the
  // launcher's later copy replaces the earlier one.
  const uint8_t* header = file.Header.data();
  int32_t used = UsedEntries(header);
  std::vector<int32_t> last;
  for (int32_t i = used; i >= 1; i--) {
    std::string name = EntryFileName(DecodeEntry(header, i));
    bool seen = false;
    for (int32_t j : last) seen = seen || EntryFileName(DecodeEntry(header, j)) == name;
    if (!seen) last.insert(last.begin(), i);
  }
  std::vector<int32_t> chosen;
  if (names.empty()) {
    chosen = last;
  } else {
    std::set<int32_t> picked;
    for (const std::string& wanted : names) {
      bool any = false;
      for (int32_t i : last) {
        if (UpperAscii(EntryFileName(DecodeEntry(header, i))) == UpperAscii(wanted)) {
          any = true;
          if (picked.insert(i).second) chosen.push_back(i);
        }
      }
      if (!any) fail(file.Path, "no member " + Printable(wanted));
    }
  }

  if (options.Verbose) log << file.Path << ": data file " << DescribeBase(file) << "\n";
  // The members come from somewhere else than the base asked for (or the
  // default): say where, as list and check do in their output.
  if (file.FoundByTitle && !options.Verbose) {
    errors << "ferrolith: " << file.Path << ": note: data file " << DescribeBase(file) << "\n";
  }
  for (int32_t i : chosen) {
    MemberEntry entry = DecodeEntry(header, i);
    std::string name = EntryFileName(entry);
    std::string where = "entry " + std::to_string(i) + " \"" + Printable(name) + "\"";
    std::string unsafe = UnsafeNameReason(name);
    if (entry.Name.Length > NameCapacity || entry.Ext.Length > ExtCapacity) unsafe = "its name field is damaged";
    if (!unsafe.empty()) {
      fail(file.Path, where + ": refused: " + unsafe);
      continue;
    }
    if (entry.Offset < 0 || entry.Size < 0 ||
        int64_t{file.Base} + entry.Offset + entry.Size > file.FileSize) {
      fail(file.Path, where + ": refused: the member lies outside the file");
      continue;
    }
    Output output{directory.Get(), options.Directory == "." ? name : options.Directory + "/" + name, name};
    try {
      WriteMember(file, entry, output, options.Force);
      if (options.Verbose) log << output.Shown << "\n";
    } catch (const ToolError& error) {
      fail(error.File, error.what());
    }
  }
  return status;
}

}  // namespace ferrolith
