// Byte files in the working directory, with DOS's rules for names: a name
// holds no path, and names that differ only in ASCII case are one file.
//
// A file this run created is that one file for its name: once READER.EXE
// was created, "reader.exe" means it and no other, whatever case variants
// the folder holds, without a look through the folder. Only names the run
// did not create are looked up in the folder.
//
// The directory scan reads entries with getdents64 (Linux, glibc 2.30 and
// later) into a static buffer, because readdir's stream allocates. A run
// reads the folder once: what it saw is kept as a filter of names, so that
// a crowded folder costs one scan, not one for every file the launcher
// makes.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/posix.h"

namespace {

// The launcher creates eleven names; the room to spare keeps the table from
// deciding how a larger issue could be laid out.
enum : int32_t { NameSize = 256, ScanBufferSize = 32 * 1024, CreatedNameCount = 16 };

// Directory entries are read in pieces into this buffer; entries are 8-byte
// aligned as the kernel lays them out.
alignas(8) uint8_t ScanBuffer[ScanBufferSize];
char RequestedName[NameSize];
char ResolvedName[NameSize];
// The exact names of the files this run created, in the order of their
// first creation.
char CreatedNames[CreatedNameCount][NameSize];
int32_t CreatedCount;
// How the last request found its entry (FindEntry).
enum Found { NoEntry, SeveralVariants, OneEntry, CreatedEntry } How;
// What the last fstat or fstatat found.
struct stat Status;

uint8_t LowerAscii(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

void CopyName(char* target, const char* source) {
  while ((*target++ = *source++) != 0) {
  }
}

// The folder's names, folded to lower case, as bits of a filter: those of
// the first scan and of the files this process made since. A name whose
// bit is clear has no entry in any case, and it takes no further scan to
// know that; a set bit may be another name's (for a name not there, about
// once in 500 looks in a folder of 1000 files), and only then is the folder
// read again. An entry someone else makes in the folder while the launcher
// runs is found by its exact name, but by another case only when a scan
// happens to see it.
enum : uint32_t { FilterOrder = 19, FilterBits = 1u << FilterOrder };
uint8_t Filter[FilterBits / 8];
bool FilterFilled;

// Sets the bit of `name` when `set`, and tells whether it was set before.
bool FilterBit(const char* name, bool set) {
  uint32_t hash = 2166136261u;
  for (; *name; name++) hash = (hash ^ LowerAscii(static_cast<uint8_t>(*name))) * 16777619u;
  hash >>= 32 - FilterOrder;
  uint8_t* byte = &Filter[hash >> 3];
  uint8_t bit = static_cast<uint8_t>(1 << (hash & 7));
  bool was = (*byte & bit) != 0;
  if (set) *byte = static_cast<uint8_t>(*byte | bit);
  return was;
}

// Looks through the working directory for entries whose names match
// `wanted` ignoring ASCII case and copies the first to `found`; How is
// NoEntry, OneEntry, or SeveralVariants when more than one matches.
// Returns 0, or the error of the scan. Once the folder was read, a name the
// filter does not know is NoEntry without a scan; a scan reads the whole
// folder, to fill the filter afresh.
int32_t FindIgnoringCase(const char* wanted, char* found) {
  How = NoEntry;
  if (FilterFilled && !FilterBit(wanted, false)) return 0;
  int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return ErrorFromErrno(errno);
  FilterFilled = false;
  memset(Filter, 0, sizeof Filter);
  int32_t result = 0;
  ssize_t n;
  while ((n = getdents64(dir, ScanBuffer, sizeof ScanBuffer)) > 0) {
    for (ssize_t at = 0; at < n;) {
      const dirent64* entry = reinterpret_cast<const dirent64*>(ScanBuffer + at);
      FilterBit(entry->d_name, true);
      if (How != SeveralVariants && SameIgnoringCase(entry->d_name, wanted)) {
        if (How == OneEntry) How = SeveralVariants;
        if (How == NoEntry) {
          CopyName(found, entry->d_name);
          How = OneEntry;
        }
      }
      at += entry->d_reclen;
    }
  }
  if (n < 0) result = ErrorFromErrno(errno);
  FilterFilled = n == 0;
  close(dir);
  return result;
}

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

int32_t CopyRequest(const uint8_t* name, int32_t length, char* target) {
  if (length >= NameSize) return ErrorPathNotFound;
  for (int32_t i = 0; i < length; i++) {
    if (name[i] == '/' || name[i] == 0) return ErrorPathNotFound;
    target[i] = static_cast<char>(name[i]);
  }
  target[length] = 0;
  return 0;
}

// Copies the request to RequestedName and finds its entry in `resolved`:
// the file this run created under the name in any case; else the entry of
// exactly that name; else the entries that match it ignoring case. Where
// there is no entry, `resolved` holds the request. How says which it was.
int32_t FindEntry(const uint8_t* name, int32_t length, char* resolved) {
  int32_t error = CopyRequest(name, length, RequestedName);
  if (error != 0) return error;
  CopyName(resolved, RequestedName);
  How = CreatedEntry;
  for (int32_t i = 0; i < CreatedCount; i++) {
    if (SameIgnoringCase(CreatedNames[i], RequestedName)) {
      CopyName(resolved, CreatedNames[i]);
      return 0;
    }
  }
  How = OneEntry;
  if (fstatat(AT_FDCWD, RequestedName, &Status, AT_SYMLINK_NOFOLLOW) == 0) return 0;
  return FindIgnoringCase(RequestedName, resolved);
}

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

int32_t ResolveName(const uint8_t* name, int32_t length, char* resolved) {
  return FindEntry(name, length, resolved);
}

int32_t FileOpen(const uint8_t* name, int32_t length, FileHandle* handle) {
  int32_t error = ResolveName(name, length, ResolvedName);
  if (error != 0) return error;
  // Read-only: the launcher never writes its own file, and Linux refuses to
  // open a running program's file for writing.
  // Without blocking, so that a FIFO of that name cannot hold the launcher
  // up before it is refused as no regular file.
  int fd = open(ResolvedName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
  // The new file replaces the entry that stands for the name: the file this
  // run created (which keeps its spelling), the exact name, or the one case
  // variant. Where several variants stand and none is exact, none of them
  // is the name's file: the new file is made beside them, and from then on
  // the name means it.
  int32_t error = FindEntry(name, length, ResolvedName);
  if (error != 0) return error;
  // A name first created here is remembered once its file is made.
  const char* target = ResolvedName;
  if (How != CreatedEntry) {
    if (CreatedCount == CreatedNameCount) return ErrorTooManyOpenFiles;
    target = RequestedName;
  }
  // The replaced entry goes and a new regular file takes its place: nothing
  // is written through a link or into the data of a file that has other
  // names.
  if (How >= OneEntry) {
    if (fstatat(AT_FDCWD, ResolvedName, &Status, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISDIR(Status.st_mode)) return ErrorAccessDenied;
      if (S_ISREG(Status.st_mode) && ReadOnly(ResolvedName)) return ErrorAccessDenied;
      if (unlink(ResolvedName) != 0) return ErrorFromErrno(errno);
    } else if (errno != ENOENT) {
      return ErrorFromErrno(errno);
    }
  }
  int fd = open(target, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ModeForName(target));
  if (fd < 0) {
    // No room for a new directory entry (no inode left, a quota reached):
    // DOS calls a full directory "access denied". A full disk met while
    // writing stays a write that came short.
    if (errno == ENOSPC || errno == EDQUOT) return ErrorAccessDenied;
    return ErrorFromErrno(errno);
  }
  if (target == RequestedName) CopyName(CreatedNames[CreatedCount++], RequestedName);
  FilterBit(target, true);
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
  int32_t error = ResolveName(name, length, ResolvedName);
  if (error != 0) return error;
  if (unlink(ResolvedName) != 0) return ErrorFromErrno(errno);
  return 0;
}
