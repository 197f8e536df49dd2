// The POSIX file layer's one read of a folder, on a system without a folder
// of its own here: readdir's stream, which the C library may allocate.
#include <dirent.h>
#include <errno.h>

#include "platform/posix/posix.h"

int32_t FindInOtherCase(char* name) {
  DIR* dir = opendir(".");
  if (dir == nullptr) return ErrorFromErrno(errno);
  bool found = false;
  // readdir returns null at the end and on a failure alike; errno tells
  // them apart.
  errno = 0;
  while (!found) {
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    found = SameIgnoringCase(entry->d_name, name);
    if (found) CopyName(name, entry->d_name);
  }
  int32_t result = !found && errno != 0 ? ErrorFromErrno(errno) : 0;
  closedir(dir);
  return result;
}
