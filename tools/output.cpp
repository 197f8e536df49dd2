// Temporary files renamed into place, and their removal on a signal.
#include "tools/output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "tools/launcherfile.h"
#include "tools/progress.h"

namespace ferrolith {

namespace {

// The temporary file being written, for the signal handler: its folder and
// name. Set and cleared only with the signals blocked, so the handler sees
// either nothing or a whole name.
int PendingDirectory = -1;
char PendingName[64];
volatile sig_atomic_t PendingSet = 0;

const int CleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The MadeFiles of the moment, for the signal handler: changed only with
// the signals blocked.
int MadeDirectory = -1;
char MadeNames[MadeFiles::MaxMadeFiles][256];
bool MadeFolder[MadeFiles::MaxMadeFiles];
volatile sig_atomic_t MadeCount = 0;

// Removes what the MadeFiles holds, the last made first: async-signal-safe.
void RemoveMade() {
  for (int i = MadeCount; i-- > 0;) unlinkat(MadeDirectory, MadeNames[i], MadeFolder[i] ? AT_REMOVEDIR : 0);
  MadeCount = 0;
}

void RemovePendingAndDie(int signal) {
  if (PendingSet) unlinkat(PendingDirectory, PendingName, 0);
  RemoveMade();
  // The action was reset to the default on entry (SA_RESETHAND) and the
  // signal stays blocked until the handler returns; then it ends the
  // process, so the parent sees the signal, not an exit status.
  raise(signal);
}

// Blocks the cleanup signals for the life of the object.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : CleanupSignals) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &Old);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &Old, nullptr); }

 private:
  sigset_t Old;
};

std::string KindOf(mode_t mode) {
  if (S_ISREG(mode)) return "";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

std::string OtherKindAt(int directory, const std::string& name) {
  struct stat status;
  if (fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return "";
  return KindOf(status.st_mode);
}

void RemoveTemporaryFilesOnSignal() {
  // A write past the file-size limit then fails with EFBIG, which is said
  // and cleaned up like any failed write, instead of killing the process
  // with the temporary file left behind.
  signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = RemovePendingAndDie;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int s : CleanupSignals) sigaddset(&action.sa_mask, s);
  for (int s : CleanupSignals) {
    struct sigaction old;
    // A signal the caller's shell ignores (nohup, a background job) stays
    // ignored.
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

MadeFiles::MadeFiles(int directory) {
  SignalsBlocked blocked;
  MadeDirectory = directory;
  MadeCount = 0;
}

MadeFiles::~MadeFiles() {
  SignalsBlocked blocked;
  RemoveMade();
}

void MadeFiles::Keep() {
  SignalsBlocked blocked;
  MadeCount = 0;
}

std::string MadeFiles::AddTemporaryFolder(const std::string& prefix, const std::string& shown) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; attempt++) {
    std::string name = prefix + std::to_string(getpid()) + "-" + std::to_string(counter++);
    SignalsBlocked blocked;
    if (mkdirat(MadeDirectory, name.c_str(), 0700) == 0) {
      Add(name, true);
      return name;
    }
    if (errno != EEXIST) throw ToolError(shown, std::strerror(errno));
  }
  throw ToolError(shown, "no free name for a temporary folder");
}

void MadeFiles::Add(const std::string& relative, bool folder) {
  if (MadeCount >= MaxMadeFiles || relative.size() >= sizeof MadeNames[0]) {
    throw ToolError(relative, "too many files or too long a name to make");
  }
  SignalsBlocked blocked;
  std::memcpy(MadeNames[MadeCount], relative.c_str(), relative.size() + 1);
  MadeFolder[MadeCount] = folder;
  MadeCount = MadeCount + 1;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirectoryName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

TemporaryFile::TemporaryFile(int directory, const std::string& name, const std::string& shown, mode_t mode)
    : Directory(directory), Name(name), Shown(shown) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; attempt++) {
    std::string temporary =
        ".ferrolith-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
    SignalsBlocked blocked;
    // O_EXCL never follows a symbolic link, so a planted link is never
    // written through.
    int fd = openat(directory, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      File = fd;
      Temporary = temporary;
      PendingDirectory = directory;
      std::strncpy(PendingName, temporary.c_str(), sizeof PendingName - 1);
      PendingSet = 1;
      return;
    }
    if (errno != EEXIST) {
      throw ToolError(shown, std::string("cannot create a temporary file: ") + std::strerror(errno));
    }
  }
  throw ToolError(shown, "cannot create a temporary file: too many left behind");
}

TemporaryFile::~TemporaryFile() {
  if (!Published) Discard();
}

void TemporaryFile::Discard() {
  SignalsBlocked blocked;
  if (File >= 0) close(File);
  File = -1;
  unlinkat(Directory, Temporary.c_str(), 0);
  PendingSet = 0;
}

void TemporaryFile::Write(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = write(File, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ToolError(Shown, std::string("write failed: ") + std::strerror(errno));
    if (n == 0) throw ToolError(Shown, "write failed: no room");
    bytes += n;
    count -= static_cast<size_t>(n);
    Size += n;
  }
}

int64_t TemporaryFile::CopyFrom(int from, int64_t* offset, int64_t count, const std::string& source) {
  // Each read is at most CopyPiece and never more than `count`.
  std::vector<uint8_t> buffer(PieceFor(count));
  int64_t copied = 0;
  while (copied < count) {
    // Each write ends at a multiple of the piece in the output, wherever
    // the bytes start (a member lies at an odd place in a launcher file):
    // the page cache then keeps the file in large pieces, and the copy and
    // its writeback took about two thirds of the time of unaligned writes
    // of the same size on ext4.
    size_t want = CopyPiece - static_cast<size_t>(Size % static_cast<int64_t>(CopyPiece));
    if (count - copied < static_cast<int64_t>(want)) want = static_cast<size_t>(count - copied);
    ssize_t n = offset ? pread(from, buffer.data(), want, *offset) : read(from, buffer.data(), want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ToolError(source, std::string("read failed: ") + std::strerror(errno));
    if (n == 0) break;
    Write(buffer.data(), static_cast<size_t>(n));
    ProgressAdvance(n);
    copied += n;
    if (offset) *offset += n;
  }
  return copied;
}

void TemporaryFile::Publish(bool replace, bool sync) {
  if (sync && fsync(File) != 0) throw ToolError(Shown, std::strerror(errno));
  int fd = File;
  File = -1;
  if (close(fd) != 0) throw ToolError(Shown, std::strerror(errno));
  const char Exists[] = "exists; --force replaces it";
  SignalsBlocked blocked;
  if (replace) {
    // Checked again right before the rename: a device or FIFO that
    // appeared meanwhile is not replaced either.
    std::string kind = OtherKindAt(Directory, Name);
    if (!kind.empty() && kind != "a symbolic link") {
      throw ToolError(Shown, "is " + kind + "; only a regular file or a link is replaced");
    }
    if (renameat(Directory, Temporary.c_str(), Directory, Name.c_str()) != 0) {
      throw ToolError(Shown, std::strerror(errno));
    }
  } else if (renameat2(Directory, Temporary.c_str(), Directory, Name.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) throw ToolError(Shown, Exists);
    if (errno != EINVAL && errno != ENOSYS) throw ToolError(Shown, std::strerror(errno));
    // A file system without RENAME_NOREPLACE: a hard link is refused just
    // as well when the name exists.
    if (linkat(Directory, Temporary.c_str(), Directory, Name.c_str(), 0) != 0) {
      throw ToolError(Shown, errno == EEXIST ? std::string(Exists) : std::string(std::strerror(errno)));
    }
    unlinkat(Directory, Temporary.c_str(), 0);
  }
  Published = true;
  PendingSet = 0;
}

}  // namespace ferrolith
