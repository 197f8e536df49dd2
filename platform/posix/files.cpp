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
// Only POSIX calls are made here; the folder read is Linux's
// (linux/folder.cpp).
#include <errno.h>
#include <fcntl.h>
#include <string.h>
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

uint8_t LowerAscii(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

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

}  // namespace

void CopyName(char* target, const char* source) {
  while ((*target++ = *source++) != 0) {
  }
}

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

namespace {

// Member bytes move in pieces of 1024 bytes, far too small for one system
// call each. Reads of one file are served from a read-ahead buffer, and
// writes to one file gathered in a write buffer, each of TransferSize
// bytes, so that a large member costs a few hundred calls. The read buffer
// belongs to a file opened or positioned while it was free, until that file
// is closed; other files are read straight. The write buffer is written out
// when it is full, when another file is written, and when its file is
// closed or positioned. A failure to write it out is reported by the call
// that does so, as the write that stored less would have reported it.
enum : int32_t { TransferSize = 128 * 1024 };

uint8_t ReadBuffer[TransferSize];
// The file the read buffer follows, the position of its first byte in that
// file, how many bytes it holds and which of them comes next. The file is
// held as its descriptor plus one, so that 0, the value the variable starts
// with, means no file (likewise WriteOwner).
int32_t ReadOwner;
uint32_t ReadStart;
int32_t ReadLength;
int32_t ReadAt;

uint8_t WriteBuffer[TransferSize];
int32_t WriteOwner;
int32_t WriteUsed;

// Writes out what the write buffer holds; it is empty afterwards either way.
int32_t WriteOut() {
  int32_t done = 0, used = WriteUsed;
  WriteUsed = 0;
  while (done < used) {
    ssize_t n = write(WriteOwner - 1, WriteBuffer + done, static_cast<size_t>(used - done));
    if (n < 0 && errno == EINTR) continue;
    // A full disk or a size limit stores less than was given: the errno
    // table makes that ErrorWriteShort.
    if (n < 0) return ErrorFromErrno(errno);
    if (n == 0) return ErrorWriteShort;
    done += static_cast<int32_t>(n);
  }
  return 0;
}

// Makes the read buffer follow `handle` from `position` on, empty.
void ReadFollow(FileHandle handle, uint32_t position) {
  ReadOwner = handle + 1;
  ReadStart = position;
  ReadLength = 0;
  ReadAt = 0;
}

}  // namespace

bool SameIgnoringCase(const char* a, const char* b) {
  for (;; a++, b++) {
    if (LowerAscii(static_cast<uint8_t>(*a)) != LowerAscii(static_cast<uint8_t>(*b))) return false;
    if (*a == 0) return true;
  }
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
  *handle = fd;
  if (ReadOwner == 0) ReadFollow(fd, 0);
  return 0;
}

int32_t FileCreate(const uint8_t* name, int32_t length, FileHandle* handle) {
  // The new file replaces the entry of its exact name, or the file this run
  // created under the name in another case, which keeps its spelling.
  int32_t error = FindEntry(name, length, EntryName);
  if (error != 0) return error;
  if (!Created && CreatedCount == CreatedNameCount) return ErrorTooManyOpenFiles;
  // The replaced entry goes and a new regular file takes its place: nothing
  // is written through a link or into the data of a file that has other
  // names.
  if (fstatat(AT_FDCWD, EntryName, &Status, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(Status.st_mode)) return ErrorAccessDenied;
    if (S_ISREG(Status.st_mode) && ReadOnly(EntryName)) return ErrorAccessDenied;
    if (unlink(EntryName) != 0) return ErrorFromErrno(errno);
  } else if (errno != ENOENT) {
    return ErrorFromErrno(errno);
  }
  int fd = open(EntryName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ModeForName(EntryName));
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
  if (handle + 1 == WriteOwner) {
    int32_t error = WriteOut();
    if (error != 0) return error;
  }
  if (handle + 1 == ReadOwner) {
    // Within what the read buffer holds, the position moves there.
    if (position - ReadStart <= static_cast<uint32_t>(ReadLength)) {
      ReadAt = static_cast<int32_t>(position - ReadStart);
      return 0;
    }
    ReadOwner = 0;
  }
  if (lseek(handle, static_cast<off_t>(position), SEEK_SET) < 0) return ErrorFromErrno(errno);
  if (ReadOwner == 0) ReadFollow(handle, position);
  return 0;
}

int32_t FileRead(FileHandle handle, uint8_t* buffer, int32_t count, int32_t* got) {
  // A file the read buffer does not follow is read straight: the buffer
  // stays with its own file, whose position the system then still holds
  // ahead of the one the caller sees.
  if (handle + 1 != ReadOwner) {
    for (;;) {
      ssize_t n = read(handle, buffer, static_cast<size_t>(count));
      if (n >= 0) {
        *got = static_cast<int32_t>(n);
        return 0;
      }
      if (errno != EINTR) return ErrorFromErrno(errno);
    }
  }
  int32_t done = 0;
  while (done < count) {
    if (ReadAt == ReadLength) {
      ssize_t n = read(handle, ReadBuffer, sizeof ReadBuffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ReadOwner = 0;
        return ErrorFromErrno(errno);
      }
      if (n == 0) break;
      ReadStart += static_cast<uint32_t>(ReadLength);
      ReadLength = static_cast<int32_t>(n);
      ReadAt = 0;
    }
    int32_t piece = ReadLength - ReadAt < count - done ? ReadLength - ReadAt : count - done;
    memcpy(buffer + done, ReadBuffer + ReadAt, static_cast<size_t>(piece));
    ReadAt += piece;
    done += piece;
  }
  *got = done;
  return 0;
}

int32_t FileWrite(FileHandle handle, const uint8_t* buffer, int32_t count) {
  if (handle + 1 != WriteOwner) {
    int32_t error = WriteOut();
    if (error != 0) return error;
    WriteOwner = handle + 1;
  }
  while (count > 0) {
    if (WriteUsed == TransferSize) {
      int32_t error = WriteOut();
      if (error != 0) return error;
    }
    int32_t piece = TransferSize - WriteUsed < count ? TransferSize - WriteUsed : count;
    memcpy(WriteBuffer + WriteUsed, buffer, static_cast<size_t>(piece));
    WriteUsed += piece;
    buffer += piece;
    count -= piece;
  }
  return 0;
}

int32_t FileClose(FileHandle handle) {
  int32_t error = 0;
  if (handle + 1 == WriteOwner) {
    error = WriteOut();
    WriteOwner = 0;
  }
  if (handle + 1 == ReadOwner) ReadOwner = 0;
  // Linux releases the descriptor even when close reports EINTR.
  if (close(handle) != 0 && errno != EINTR && error == 0) error = ErrorFromErrno(errno);
  return error;
}

int32_t FileDelete(const uint8_t* name, int32_t length) {
  int32_t error = FindEntry(name, length, EntryName);
  if (error != 0) return error;
  if (unlink(EntryName) != 0) return ErrorFromErrno(errno);
  return 0;
}
