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

const SystemMapping SystemTable[] = {
    {ERROR_INVALID_NAME, ErrorPathNotFound},           // the name cannot be a file here
    {ERROR_BAD_PATHNAME, ErrorPathNotFound},           // likewise
    {ERROR_FILENAME_EXCED_RANGE, ErrorPathNotFound},   // the name is too long
    {ERROR_CANT_RESOLVE_FILENAME, ErrorPathNotFound},  // links that lead round in a loop
    {ERROR_SHARING_VIOLATION, ErrorAccessDenied},      // open elsewhere without sharing
    {ERROR_LOCK_VIOLATION, ErrorAccessDenied},         // a locked region
    {ERROR_WRITE_PROTECT, ErrorAccessDenied},          // the medium is write-protected
    {ERROR_FILE_EXISTS, ErrorAccessDenied},            // appeared while it was being replaced
    {ERROR_ALREADY_EXISTS, ErrorAccessDenied},         // likewise
    {ERROR_DELETE_PENDING, ErrorAccessDenied},         // deleted, still held open elsewhere
    {ERROR_CANT_ACCESS_FILE, ErrorAccessDenied},       // a reparse point that cannot be opened
    {ERROR_NOT_ENOUGH_MEMORY, ErrorNotEnoughMemory},   // not enough memory
    {ERROR_OUTOFMEMORY, ErrorNotEnoughMemory},         // likewise
    {ERROR_INVALID_ACCESS, ErrorInvalidAccess},        // invalid access
    {ERROR_HANDLE_DISK_FULL, ErrorWriteShort},         // disk full: the write came short
    {ERROR_DISK_FULL, ErrorWriteShort},                // likewise
    {ErrorDiskQuotaExceeded, ErrorWriteShort},         // quota exhausted: likewise
    {ERROR_FILE_TOO_LARGE, ErrorWriteShort},           // size limit of the volume: likewise
    {ERROR_WRITE_FAULT, ErrorDeviceFault},             // the device failed
    {ERROR_READ_FAULT, ErrorDeviceFault},              // likewise
    {ERROR_CRC, ErrorDeviceFault},                     // likewise
    {ERROR_IO_DEVICE, ErrorDeviceFault},               // likewise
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
