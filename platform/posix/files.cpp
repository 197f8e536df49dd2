// Byte files in the working directory, with DOS's rules for names: a name
// holds no path, and names that differ only in ASCII case are one file.
//
// The directory scan reads entries with getdents64 (Linux, glibc 2.30 and
// later) into a static buffer, because readdir's stream allocates.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/posix.h"

namespace {

enum : int32_t { NameSize = 256, ScanBufferSize = 4096 };

// Directory entries are read in pieces into this buffer; entries are 8-byte
// aligned as the kernel lays them out.
alignas(8) uint8_t ScanBuffer[ScanBufferSize];
char RequestedName[NameSize];
char ResolvedName[NameSize];
char MatchName[NameSize];

uint8_t LowerAscii(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

void CopyName(char* target, const char* source) {
  while ((*target++ = *source++) != 0) {
  }
}

// Looks through the working directory for an entry whose name matches
// `wanted` ignoring ASCII case; copies it to `found`. Returns 0 when one was
// found, ErrorFileNotFound when none, or the error of the scan.
int32_t FindIgnoringCase(const char* wanted, char* found) {
  int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return ErrorFromErrno(errno);
  int32_t result = ErrorFileNotFound;
  for (;;) {
    ssize_t n = getdents64(dir, ScanBuffer, sizeof ScanBuffer);
    if (n < 0) {
      result = ErrorFromErrno(errno);
      break;
    }
    if (n == 0) break;
    for (ssize_t at = 0; at < n;) {
      const dirent64* entry = reinterpret_cast<const dirent64*>(ScanBuffer + at);
      if (SameIgnoringCase(entry->d_name, wanted)) {
        CopyName(found, entry->d_name);
        result = 0;
        break;
      }
      at += entry->d_reclen;
    }
    if (result == 0) break;
  }
  close(dir);
  return result;
}

// No write permission: what DOS calls a read-only file. A file without any
// write bit counts as read-only even for a user whom the system would let
// write it anyway.
bool ReadOnly(const char* name, const struct stat& status) {
  if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return access(name, W_OK) != 0 && errno == EACCES;
}

// Programs get execute permission, as DOS runs them by their extension.
mode_t ModeForName(const char* name) {
  const char* dot = nullptr;
  for (const char* p = name; *p; p++) {
    if (*p == '.') dot = p;
  }
  if (dot != nullptr && (SameIgnoringCase(dot, ".exe") || SameIgnoringCase(dot, ".com") ||
                         SameIgnoringCase(dot, ".bat"))) {
    return 0777;
  }
  return 0666;
}

int32_t CopyRequest(const uint8_t* name, int32_t length, char* target) {
  if (length >= NameSize) return ErrorPathNotFound;
  for (int32_t i = 0; i < length; i++) {
    if (name[i] == '/' || name[i] == 0) return ErrorPathNotFound;
    target[i] = static_cast<char>(name[i]);
  }
  target[length] = 0;
  return 0;
}

// Whether the folder has an entry of exactly that name (a link counts).
bool EntryExists(const char* name) {
  struct stat status;
  return fstatat(AT_FDCWD, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

bool SameIgnoringCase(const char* a, const char* b) {
  for (;; a++, b++) {
    if (LowerAscii(static_cast<uint8_t>(*a)) != LowerAscii(static_cast<uint8_t>(*b))) return false;
    if (*a == 0) return true;
  }
}

int32_t ResolveName(const uint8_t* name, int32_t length, char* resolved) {
  int32_t error = CopyRequest(name, length, resolved);
  if (error != 0) return error;
  if (length == 0 || EntryExists(resolved)) return 0;
  error = FindIgnoringCase(resolved, MatchName);
  if (error == ErrorFileNotFound) return 0;
  if (error != 0) return error;
  CopyName(resolved, MatchName);
  return 0;
}

int32_t FileOpen(const uint8_t* name, int32_t length, FileHandle* handle) {
  int32_t error = ResolveName(name, length, RequestedName);
  if (error != 0) return error;
  // Read-only: the launcher never writes its own file, and Linux refuses to
  // open a running program's file for writing.
  // Without blocking, so that a FIFO of that name cannot hold the launcher
  // up before it is refused as no regular file.
  int fd = open(RequestedName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ErrorFromErrno(errno);
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return ErrorAccessDenied;
  }
  *handle = fd;
  return 0;
}

int32_t FileCreate(const uint8_t* name, int32_t length, FileHandle* handle) {
  int32_t error = CopyRequest(name, length, RequestedName);
  if (error != 0) return error;
  // The entry that already stands for this name, in whatever case, is
  // replaced by a new regular file: nothing is written through a link or
  // into the data of a file that has other names.
  error = ResolveName(name, length, ResolvedName);
  if (error != 0) return error;
  struct stat status;
  if (fstatat(AT_FDCWD, ResolvedName, &status, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(status.st_mode)) return ErrorAccessDenied;
    if (S_ISREG(status.st_mode) && ReadOnly(ResolvedName, status)) return ErrorAccessDenied;
    if (unlink(ResolvedName) != 0) return ErrorFromErrno(errno);
  } else if (errno != ENOENT) {
    return ErrorFromErrno(errno);
  }
  int fd = open(RequestedName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                ModeForName(RequestedName));
  if (fd < 0) {
    // No room for a new directory entry (no inode left, a quota reached):
    // DOS calls a full directory "access denied". A full disk met while
    // writing stays a write that came short.
    if (errno == ENOSPC || errno == EDQUOT) return ErrorAccessDenied;
    return ErrorFromErrno(errno);
  }
  *handle = fd;
  return 0;
}

int32_t FileSeek(FileHandle handle, uint32_t position) {
  if (lseek(handle, static_cast<off_t>(position), SEEK_SET) < 0) return ErrorFromErrno(errno);
  return 0;
}

int32_t FileRead(FileHandle handle, uint8_t* buffer, int32_t count, int32_t* got) {
  int32_t done = 0;
  while (done < count) {
    ssize_t n = read(handle, buffer + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrorFromErrno(errno);
    if (n == 0) break;
    done += static_cast<int32_t>(n);
  }
  *got = done;
  return 0;
}

int32_t FileWrite(FileHandle handle, const uint8_t* buffer, int32_t count) {
  int32_t done = 0;
  while (done < count) {
    ssize_t n = write(handle, buffer + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    // A full disk or a size limit stores less than was given: the errno
    // table makes that ErrorWriteShort.
    if (n < 0) return ErrorFromErrno(errno);
    if (n == 0) return ErrorWriteShort;
    done += static_cast<int32_t>(n);
  }
  return 0;
}

int32_t FileClose(FileHandle handle) {
  // Linux releases the descriptor even when close reports EINTR.
  if (close(handle) != 0 && errno != EINTR) return ErrorFromErrno(errno);
  return 0;
}

int32_t FileDelete(const uint8_t* name, int32_t length) {
  int32_t error = ResolveName(name, length, RequestedName);
  if (error != 0) return error;
  if (unlink(RequestedName) != 0) return ErrorFromErrno(errno);
  return 0;
}
