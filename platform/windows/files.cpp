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
// What the calls hand back: the byte count of the last read or write, the
// high half of a position. Kept in module state, not in the frame: a frame
// whose locals have their address taken gets the stack protector's check,
// and the image has little room.
DWORD Transferred;
LONG PositionHigh;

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
// file can take its place: a link itself, never what it points to. A
// read-only file or a folder in the way is refused, as DOS refuses them:
// DeleteFileA deletes neither.
int32_t RemoveEntry(const char* name) {
  if (DeleteFileA(name)) return 0;
  DWORD code = GetLastError();
  return code == ERROR_FILE_NOT_FOUND ? 0 : ErrorFromSystem(code);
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
  HANDLE file = CreateFileA(FileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
  HANDLE file = CreateFileA(FileName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  return KeepDiskFile(file, handle);
}

int32_t FileSeek(FileHandle handle, uint32_t position) {
  // The position as an unsigned 64-bit distance: low part and a high part
  // of zero.
  PositionHigh = 0;
  DWORD low = SetFilePointer(FromFileHandle(handle), static_cast<LONG>(position), &PositionHigh, FILE_BEGIN);
  if (low == INVALID_SET_FILE_POINTER) {
    DWORD code = GetLastError();
    if (code != NO_ERROR) return ErrorFromSystem(code);
  }
  return 0;
}

int32_t FileRead(FileHandle handle, uint8_t* buffer, int32_t count, int32_t* got) {
  // Only files on a disk are open here (KeepDiskFile), and on those a read
  // brings every byte asked for up to the end of the file.
  if (!ReadFile(FromFileHandle(handle), buffer, static_cast<DWORD>(count), &Transferred, nullptr)) {
    return LastError();
  }
  *got = static_cast<int32_t>(Transferred);
  return 0;
}

int32_t FileWrite(FileHandle handle, const uint8_t* buffer, int32_t count) {
  // A write to a disk file stores every byte or fails; a full disk fails it
  // (mapped to 101, short), and a count short of the request is taken as
  // short too.
  if (!WriteFile(FromFileHandle(handle), buffer, static_cast<DWORD>(count), &Transferred, nullptr)) {
    return LastError();
  }
  return Transferred == static_cast<DWORD>(count) ? 0 : ErrorWriteShort;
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
