// Writing files safely: each output is written under a temporary name next
// to it and renamed into place once complete; an existing name that is not
// a regular file is never replaced by accident; and an interrupted tool
// removes the temporary file it was writing before it ends. Private to the
// tool's commands.
#ifndef TOOLS_OUTPUT_H
#define TOOLS_OUTPUT_H

#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace ferrolith {

// What stands at `name` in the folder `directory`: "" when nothing does or
// it is a regular file, otherwise its kind ("a symbolic link", "a FIFO",
// "a directory", "a character device", "a block device", "a socket").
std::string OtherKindAt(int directory, const std::string& name);

// Whether two stat results are of one file (device and inode).
bool SameFile(const struct stat& a, const struct stat& b);

// The last part of `path` and the folder it names it in ("." for a bare
// name).
std::string BaseName(const std::string& path);
std::string DirectoryName(const std::string& path);

// Makes SIGINT, SIGTERM, SIGHUP and SIGQUIT remove the temporary file being
// written (if any) and what the MadeFiles of the moment holds, and then end
// the process by the same signal; and SIGXFSZ ignored, so that a write past
// the file-size limit fails as a write. Called once before the first
// TemporaryFile or MadeFiles.
void RemoveTemporaryFilesOnSignal();

// Files and folders being made in the open folder `directory` (which
// outlives the object), named relative to it: all of them removed, the
// last added first, when the object goes without Keep, and by the cleanup
// signals while it lives. A name is added before it is made, so that no
// moment leaves it behind; one that was never made is passed over. One
// object at a time, of at most MaxMadeFiles names of at most 255 bytes.
class MadeFiles {
 public:
  static constexpr int MaxMadeFiles = 64;
  explicit MadeFiles(int directory);
  ~MadeFiles();
  MadeFiles(const MadeFiles&) = delete;
  MadeFiles& operator=(const MadeFiles&) = delete;
  void AddFile(const std::string& relative) { Add(relative, false); }
  void AddFolder(const std::string& relative) { Add(relative, true); }
  // Makes a new folder of a name of its own that starts with `prefix`
  // directly in `directory` (named `shown` in messages), added as it is
  // made; returns its name.
  std::string AddTemporaryFolder(const std::string& prefix, const std::string& shown);
  // Leaves everything made where it is.
  void Keep();

 private:
  void Add(const std::string& relative, bool folder);
};

// A file written under a temporary name in `directory` (an open folder that
// outlives the object) and published under `name`. Removed when the object
// goes without having been published.
class TemporaryFile {
 public:
  // Creates the temporary file with `mode` (less the umask). `shown` names
  // the output in messages.
  TemporaryFile(int directory, const std::string& name, const std::string& shown, mode_t mode);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  void Write(const uint8_t* bytes, size_t count);
  // Appends `count` bytes of the open file `from`, read at `*offset` (which
  // advances) or, with a null `offset`, at its own position; `source` names
  // it in messages. Returns how many bytes there were: fewer than `count`
  // only when `from` ends first. The bytes go through one buffer of
  // CopyPiece, or of `count` when that is less.
  int64_t CopyFrom(int from, int64_t* offset, int64_t count, const std::string& source);
  // Closes the file (after syncing it with `sync`) and renames it to its
  // name: with `replace` over an existing regular file or link, otherwise
  // only when the name is free.
  void Publish(bool replace, bool sync);

  int Fd() const { return File; }

 private:
  void Discard();

  int Directory;
  std::string Name;
  std::string Shown;
  std::string Temporary;
  int File = -1;
  // Bytes written so far.
  int64_t Size = 0;
  bool Published = false;
};

}  // namespace ferrolith

#endif
