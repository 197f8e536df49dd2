// Byte files in the working directory through the Windows file functions.
// Names ignore case on Windows' own file systems, as on DOS. A handle is
// kept in the FileHandle's 32 bits: Windows guarantees that only the low 32
// bits of a kernel handle are significant (HandleToLong, LongToHandle).
#include <windows.h>

#include "platform/platform.h"
#include "platform/windows/win.h"

namespace {

enum : int32_t { NameSize = MAX_PATH };

// The name of the call in progress, zero-terminated as Windows wants it.
char FileName[NameSize];

HANDLE FromFileHandle(FileHandle handle) { return LongToHandle(handle); }

// Only files on a disk are files here: a device name (CON, NUL, COM1) opens
// a device, and a pipe is no member.
int32_t KeepDiskFile(HANDLE handle, FileHandle* result) {
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return ErrorAccessDenied;
  }
  *result = HandleToLong(handle);
  return 0;
}

// Removes the entry that stands under `name`, whatever it is, so that a new
// file can take its place: a link or junction itself, never what it points
// to. A read-only file or a real folder in the way is refused, as DOS
// refuses them.
int32_t RemoveEntry(const char* name) {
  // The attributes of the entry itself: a link is reported as a reparse
  // point, not as its target.
  DWORD attributes = GetFileAttributesA(name);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND ? 0 : ErrorFromSystem(code);
  }
  bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (!link && (folder || (attributes & FILE_ATTRIBUTE_READONLY) != 0)) return ErrorAccessDenied;
  // A link to a folder is removed as a folder entry; that removes the link.
  BOOL removed = folder ? RemoveDirectoryA(name) : DeleteFileA(name);
  return removed ? 0 : LastError();
}

}  // namespace

int32_t CopyFileName(const uint8_t* name, int32_t length, char* target, int32_t capacity) {
  if (length >= capacity) return ErrorPathNotFound;
  for (int32_t i = 0; i < length; i++) {
    uint8_t c = name[i];
    if (c < 32 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
        c == '>' || c == '|') {
      return ErrorPathNotFound;
    }
    target[i] = static_cast<char>(c);
  }
  target[length] = 0;
  return 0;
}

int32_t FileOpen(const uint8_t* name, int32_t length, FileHandle* handle) {
  int32_t error = CopyFileName(name, length, FileName, NameSize);
  if (error != 0) return error;
  // Read-only, and shared for reading: the launcher never writes its own
  // file, and Windows keeps the running program's file open for reading and
  // refuses to open it for writing.
  HANDLE file = CreateFileA(FileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  return KeepDiskFile(file, handle);
}

int32_t FileCreate(const uint8_t* name, int32_t length, FileHandle* handle) {
  int32_t error = CopyFileName(name, length, FileName, NameSize);
  if (error != 0) return error;
  // The entry that stands for this name is removed and a new file made in
  // its place, which fails if anything took the name meanwhile: nothing is
  // written through a link or into a file that has other names.
  error = RemoveEntry(FileName);
  if (error != 0) return error;
  HANDLE file = CreateFileA(FileName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  return KeepDiskFile(file, handle);
}

int32_t FileSeek(FileHandle handle, uint32_t position) {
  // The position as an unsigned 64-bit distance: low part and a high part
  // of zero.
  LONG high = 0;
  DWORD low = SetFilePointer(FromFileHandle(handle), static_cast<LONG>(position), &high, FILE_BEGIN);
  if (low == INVALID_SET_FILE_POINTER) {
    DWORD code = GetLastError();
    if (code != NO_ERROR) return ErrorFromSystem(code);
  }
  return 0;
}

int32_t FileRead(FileHandle handle, uint8_t* buffer, int32_t count, int32_t* got) {
  int32_t done = 0;
  while (done < count) {
    DWORD n;
    if (!ReadFile(FromFileHandle(handle), buffer + done, static_cast<DWORD>(count - done), &n, nullptr)) {
      return LastError();
    }
    if (n == 0) break;
    done += static_cast<int32_t>(n);
  }
  *got = done;
  return 0;
}

int32_t FileWrite(FileHandle handle, const uint8_t* buffer, int32_t count) {
  int32_t done = 0;
  while (done < count) {
    DWORD n;
    // A full disk fails the write (mapped to 101, short) or stores less.
    if (!WriteFile(FromFileHandle(handle), buffer + done, static_cast<DWORD>(count - done), &n, nullptr)) {
      return LastError();
    }
    if (n == 0) return ErrorWriteShort;
    done += static_cast<int32_t>(n);
  }
  return 0;
}

int32_t FileClose(FileHandle handle) {
  if (!CloseHandle(FromFileHandle(handle))) return LastError();
  return 0;
}

int32_t FileDelete(const uint8_t* name, int32_t length) {
  int32_t error = CopyFileName(name, length, FileName, NameSize);
  if (error != 0) return error;
  if (!DeleteFileA(FileName)) return LastError();
  return 0;
}
