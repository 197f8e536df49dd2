// The POSIX file layer's one read of a folder, on Linux: getdents64 (glibc
// 2.30 and later, and the lean run-time) reads the entries into a static
// buffer, where readdir's stream would allocate.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/posix.h"

namespace {

// Directory entries are read in pieces into this buffer; entries are 8-byte
// aligned as the kernel lays them out.
alignas(8) uint8_t ScanBuffer[32 * 1024];

}  // namespace

int32_t FindInOtherCase(char* name) {
  int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return ErrorFromErrno(errno);
  ssize_t n = 0;
  bool found = false;
  while (!found && (n = getdents64(dir, ScanBuffer, sizeof ScanBuffer)) > 0) {
    for (ssize_t at = 0; at < n && !found;) {
      const dirent64* entry = reinterpret_cast<const dirent64*>(ScanBuffer + at);
      found = SameIgnoringCase(entry->d_name, name);
      if (found) CopyName(name, entry->d_name);
      at += entry->d_reclen;
    }
  }
  int32_t result = !found && n < 0 ? ErrorFromErrno(errno) : 0;
  close(dir);
  return result;
}
