// The one table from Windows error codes to the program's error numbers,
// in DOS terms. Windows kept DOS's numbers for what DOS already knew, so 2
// to 6 pass as they are; the rest is mapped here.
#include <windows.h>

#include "platform/platform.h"
#include "platform/windows/win.h"

namespace {

// Newer than the headers of mingw-w64 10.
constexpr uint32_t ErrorDiskQuotaExceeded = 1295;

// Packed to four bytes a row: every code here is below 65536 and every
// number below 256, and the image has little room.
struct SystemMapping {
  uint16_t Code;
  uint8_t Error;
};

// A row under a "No test:" note is one the Windows tests cannot make Wine
// return, for the reason given; the others are met through the launcher.
const SystemMapping SystemTable[] = {
    // No test: the file layer refuses every character Wine refuses before
    // Wine sees the name.
    {ERROR_INVALID_NAME, ErrorPathNotFound},  // the name cannot be a file here
    {ERROR_BAD_PATHNAME, ErrorPathNotFound},  // likewise
    // No test: the file layer refuses a name of MAX_PATH or more first, and
    // Wine loses a working folder that deep (2) before a name in it is.
    {ERROR_FILENAME_EXCED_RANGE, ErrorPathNotFound},   // the name is too long
    {ERROR_CANT_RESOLVE_FILENAME, ErrorPathNotFound},  // links that lead round in a loop
    {ERROR_SHARING_VIOLATION, ErrorAccessDenied},      // open elsewhere without sharing
    // No test: Wine lets a read into a region another process has locked.
    {ERROR_LOCK_VIOLATION, ErrorAccessDenied},  // a locked region
    // No test: Wine answers a file system mounted read-only with 2.
    {ERROR_WRITE_PROTECT, ErrorAccessDenied},  // the medium is write-protected
    // No test: only another process racing between two of the launcher's
    // calls makes these.
    {ERROR_FILE_EXISTS, ErrorAccessDenied},     // appeared while it was being replaced
    {ERROR_ALREADY_EXISTS, ErrorAccessDenied},  // likewise
    // No test: Wine opens a file deleted while held open elsewhere as if it
    // were still there.
    {ERROR_DELETE_PENDING, ErrorAccessDenied},  // deleted, still held open elsewhere
    // No test: Wine shows a Unix link as what it points to, and the tests'
    // file systems hold no other reparse points.
    {ERROR_CANT_ACCESS_FILE, ErrorAccessDenied},  // a reparse point that cannot be opened
    // No test: the launcher allocates nothing; only a system out of memory
    // makes these.
    {ERROR_NOT_ENOUGH_MEMORY, ErrorNotEnoughMemory},  // not enough memory
    {ERROR_OUTOFMEMORY, ErrorNotEnoughMemory},        // likewise
    // No test: every call of the launcher asks for an access it may have.
    {ERROR_INVALID_ACCESS, ErrorInvalidAccess},  // invalid access
    // No test: Wine reports a full disk as ERROR_DISK_FULL, the row after.
    {ERROR_HANDLE_DISK_FULL, ErrorWriteShort},  // disk full: the write came short
    {ERROR_DISK_FULL, ErrorWriteShort},         // likewise
    // No test: the tests' file systems set no quota and no file size limit
    // below their free room.
    {ErrorDiskQuotaExceeded, ErrorWriteShort},  // quota exhausted: likewise
    {ERROR_FILE_TOO_LARGE, ErrorWriteShort},    // size limit of the volume: likewise
    // No test: these take a failing device.
    {ERROR_WRITE_FAULT, ErrorDeviceFault},  // the device failed
    {ERROR_READ_FAULT, ErrorDeviceFault},   // likewise
    {ERROR_CRC, ErrorDeviceFault},          // likewise
    {ERROR_IO_DEVICE, ErrorDeviceFault},    // likewise
};

}  // namespace

int32_t ErrorFromSystem(uint32_t code) {
  // File not found, path not found, too many open files, access denied,
  // invalid handle: DOS's own numbers.
  if (code >= ERROR_FILE_NOT_FOUND && code <= ERROR_INVALID_HANDLE) return static_cast<int32_t>(code);
  for (const SystemMapping& mapping : SystemTable) {
    if (mapping.Code == code) return mapping.Error;
  }
  // Every code not in the table.
  return ErrorGeneralFailure;
}

int32_t LastError() { return ErrorFromSystem(GetLastError()); }
