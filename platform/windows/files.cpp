// Byte files in the working directory through the Windows file functions.
// Names ignore case on Windows' own file systems, as on DOS. A handle is
// kept in the FileHandle's 32 bits: Windows guarantees that only the low 32
// bits of a kernel handle are significant (HandleToLong, LongToHandle).
#include <windows.h>

#include "platform/platform.h"
#include "platform/windows/win.h"

namespace {

enum : int32_t { NameSize = MAX_PATH };

// The name of the call in progress, zero-terminated as Windows wants it,
// and the name of the new file that takes its place.
char FileName[NameSize];
char NewName[NameSize];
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

// Makes a new, empty file of a unique name in the working directory and
// opens it for writing; it stands under NewName.
int32_t MakeNewFile(HANDLE* file) {
  if (GetTempFileNameA(".", "tlv", 0, NewName) == 0) return LastError();
  // Shared for deletion, so that it can be renamed while it is open.
  *file = CreateFileA(NewName, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, TRUNCATE_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (*file != INVALID_HANDLE_VALUE) return 0;
  int32_t error = LastError();
  DeleteFileA(NewName);
  return error;
}

// Puts the new file (`file`, open, under NewName) in the place of the entry
// that stands under FileName, whatever that entry is, by renaming it over
// the entry: a rename replaces a link itself, never what it points to, even
// where the system does not show the link (Wine shows a Unix link to a file
// as the file, and deleting it there deletes what it points to). A folder
// (or a link to one) and a read-only file in the way are refused before
// anything is touched, as DOS refuses them. On a failure the new file goes
// again and the entry stays as it was.
int32_t TakePlace(HANDLE file) {
  DWORD attributes = GetFileAttributesA(FileName);
  int32_t error = 0;
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    error = ErrorAccessDenied;
  } else if (!MoveFileExA(NewName, FileName, MOVEFILE_REPLACE_EXISTING)) {
    error = LastError();
  } else if (attributes != INVALID_FILE_ATTRIBUTES) {
    // The replaced entry's name may have differed in case, and the file
    // kept it: moved aside and back, it takes the name as it was asked for.
    if (!MoveFileExA(FileName, NewName, 0) || !MoveFileExA(NewName, FileName, 0)) error = LastError();
  }
  if (error != 0) {
    CloseHandle(file);
    DeleteFileA(NewName);
  }
  return error;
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
  // The member is made as a new file of its own and then takes the name:
  // nothing is written through a link or into a file that has other names.
  HANDLE file;
  error = MakeNewFile(&file);
  if (error != 0) return error;
  error = TakePlace(file);
  if (error != 0) return error;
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
  // The entry itself goes, never what a link points to: an empty file of
  // the launcher's own takes its place, and that file is deleted.
  if (GetFileAttributesA(FileName) == INVALID_FILE_ATTRIBUTES) return LastError();
  HANDLE file;
  error = MakeNewFile(&file);
  if (error != 0) return error;
  error = TakePlace(file);
  if (error != 0) return error;
  CloseHandle(file);
  if (!DeleteFileA(FileName)) return LastError();
  return 0;
}
