// Byte files in the working directory, with DOS's rule that a name holds no
// path.
//
// Names are exact: a member is created, started and removed under the name
// it was created with, and a file of the user's whose name differs only in
// case is another file, left as it stands (on a file system that ignores
// case, that file system's own rule applies, as on DOS). Once READER.EXE
// was created, "reader.exe" means it, from the names this run created and
// without a look into the folder; any other name is taken as it stands.
// Only opening an existing file (the launcher's own, copied from a DOS disk
// as TOLVREEN.EXE) looks for the name in other case, and only when the exact
// name is not there: one read of the folder (FindInOtherCase).
//
// Only POSIX calls are made here; the folder read is the system's own
// (linux/folder.cpp) or the generic one (generic/folder.cpp).
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/posix.h"

namespace {

// The launcher creates a name for each member it writes; the room to spare
// keeps the table from deciding how a larger issue could be laid out.
enum : int32_t { NameSize = 256, CreatedNameCount = 16 };

char EntryName[NameSize];
// The exact names of the files this run created, in the order of their
// first creation.
char CreatedNames[CreatedNameCount][NameSize];
int32_t CreatedCount;
// Whether the last FindEntry found a file this run created.
bool Created;
// What the last fstat or fstatat found.
struct stat Status;
// A file FileOpen opened while no other was positioned so, as long as it
// is open, and the position of its next read: it is read with positioned
// reads, so that a seek makes no system call and a read one. FileOpen
// opens regular files alone, on which a seek to a 32-bit position cannot
// fail. The file's handle is kept plus 1, so that 0 is none.
FileHandle PositionedFile;
off_t PositionedAt;

// No write permission (Status, of `name`): what DOS calls a read-only file. A file without any
// write bit counts as read-only even for a user whom the system would let
// write it anyway.
bool ReadOnly(const char* name) {
  if ((Status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return access(name, W_OK) != 0 && errno == EACCES;
}

// Programs get execute permission, as DOS runs them by their extension.
mode_t ModeForName(const char* name) {
  const char* dot = nullptr;
  for (const char* p = name; *p; p++) {
    if (*p == '.') dot = p;
  }
  if (dot != nullptr &&
      (SameIgnoringCase(dot, ".exe") || SameIgnoringCase(dot, ".com") || SameIgnoringCase(dot, ".bat"))) {
    return 0777;
  }
  return 0666;
}

// Creates `name` as a new, empty file, never through a link.
int CreateExclusive(const char* name) {
  return open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ModeForName(name));
}

}  // namespace

int32_t FindEntry(const uint8_t* name, int32_t length, char* found) {
  if (length >= NameSize) return ErrorPathNotFound;
  for (int32_t i = 0; i < length; i++) {
    if (name[i] == '/' || name[i] == 0) return ErrorPathNotFound;
    found[i] = static_cast<char>(name[i]);
  }
  found[length] = 0;
  Created = false;
  for (int32_t i = 0; i < CreatedCount; i++) {
    if (SameIgnoringCase(CreatedNames[i], found)) {
      CopyName(found, CreatedNames[i]);
      Created = true;
      break;
    }
  }
  return 0;
}

void ForgetCreatedNames() { CreatedCount = 0; }

int32_t FileOpen(const uint8_t* name, int32_t length, FileHandle* handle) {
  int32_t error = FindEntry(name, length, EntryName);
  if (error != 0) return error;
  // Read-only: the launcher never writes its own file, and Linux refuses to
  // open a running program's file for writing.
  // Without blocking, so that a FIFO of that name cannot hold the launcher
  // up before it is refused as no regular file.
  int fd = open(EntryName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && !Created) {
    error = FindInOtherCase(EntryName);
    if (error != 0) return error;
    fd = open(EntryName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  if (fd < 0) return ErrorFromErrno(errno);
  if (fstat(fd, &Status) != 0 || !S_ISREG(Status.st_mode)) {
    close(fd);
    return ErrorAccessDenied;
  }
  if (PositionedFile == 0) {
    PositionedFile = fd + 1;
    PositionedAt = 0;
  }
  *handle = fd;
  return 0;
}

int32_t FileCreate(const uint8_t* name, int32_t length, FileHandle* handle) {
  // The new file replaces the entry of its exact name, or the file this run
  // created under the name in another case, which keeps its spelling.
  int32_t error = FindEntry(name, length, EntryName);
  if (error != 0) return error;
  if (!Created && CreatedCount == CreatedNameCount) return ErrorTooManyOpenFiles;
  // A new regular file, made exclusively: nothing is written through a
  // link or into the data of a file that has other names. Only a name
  // that is taken is looked at further; its entry goes, unless DOS would
  // refuse to replace it, and the new file takes its place.
  int fd = CreateExclusive(EntryName);
  if (fd < 0 && errno == EEXIST) {
    if (fstatat(AT_FDCWD, EntryName, &Status, AT_SYMLINK_NOFOLLOW) != 0) return ErrorFromErrno(errno);
    if (S_ISDIR(Status.st_mode)) return ErrorAccessDenied;
    if (S_ISREG(Status.st_mode) && ReadOnly(EntryName)) return ErrorAccessDenied;
    if (unlink(EntryName) != 0) return ErrorFromErrno(errno);
    fd = CreateExclusive(EntryName);
  }
  if (fd < 0) {
    // No room for a new directory entry (no inode left, a quota reached):
    // DOS calls a full directory "access denied". A full disk met while
    // writing stays a write that came short.
    if (errno == ENOSPC || errno == EDQUOT) return ErrorAccessDenied;
    return ErrorFromErrno(errno);
  }
  // A name first created here is remembered once its file is made.
  if (!Created) CopyName(CreatedNames[CreatedCount++], EntryName);
  *handle = fd;
  return 0;
}

int32_t FileSeek(FileHandle handle, uint32_t position) {
  if (handle + 1 == PositionedFile) {
    PositionedAt = static_cast<off_t>(position);
    return 0;
  }
  if (lseek(handle, static_cast<off_t>(position), SEEK_SET) < 0) return ErrorFromErrno(errno);
  return 0;
}

int32_t FileRead(FileHandle handle, uint8_t* buffer, int32_t count, int32_t* got) {
  bool positioned = handle + 1 == PositionedFile;
  for (;;) {
    ssize_t n = positioned ? pread(handle, buffer, static_cast<size_t>(count), PositionedAt)
                           : read(handle, buffer, static_cast<size_t>(count));
    if (n >= 0) {
      if (positioned) PositionedAt += n;
      *got = static_cast<int32_t>(n);
      return 0;
    }
    if (errno != EINTR) return ErrorFromErrno(errno);
  }
}

int32_t FileWrite(FileHandle handle, const uint8_t* buffer, int32_t count) {
  while (count > 0) {
    ssize_t n = write(handle, buffer, static_cast<size_t>(count));
    if (n < 0 && errno == EINTR) continue;
    // A full disk or a size limit stores less than was given: the errno
    // table makes that ErrorWriteShort.
    if (n < 0) return ErrorFromErrno(errno);
    if (n == 0) return ErrorWriteShort;
    buffer += n;
    count -= static_cast<int32_t>(n);
  }
  return 0;
}

int32_t FileClose(FileHandle handle) {
  if (handle + 1 == PositionedFile) PositionedFile = 0;
  // Linux releases the descriptor even when close reports EINTR.
  if (close(handle) != 0 && errno != EINTR) return ErrorFromErrno(errno);
  return 0;
}

int32_t FileDelete(const uint8_t* name, int32_t length) {
  int32_t error = FindEntry(name, length, EntryName);
  if (error != 0) return error;
  if (unlink(EntryName) != 0) return ErrorFromErrno(errno);
  return 0;
}
