// Byte files in the working directory through DOS's handle functions. DOS's
// error numbers are passed through as they come; short transfers where a
// count was demanded are the file layer's ErrorReadShort and ErrorWriteShort.
#include "platform/dos/names.h"
#include "platform/platform.h"
#include "runtime/dos/dos.h"

namespace {

enum : int32_t { NameSize = 256 };

// The name of the call in progress, zero-terminated as DOS wants it.
char DosName[NameSize];

// The largest transfer asked of DOS at once; CX counts bytes in 16 bits.
enum : int32_t { TransferLimit = 0x8000 };

int32_t Piece(int32_t remaining) { return remaining > TransferLimit ? TransferLimit : remaining; }

// Opens or creates (`call`, DosOpen or DosCreate) the file `name`.
int32_t OpenFile(uint16_t (*call)(const char*, uint16_t*), const uint8_t* name, int32_t length,
                 FileHandle* handle) {
  int32_t error = CopyDosName(name, length, DosName, NameSize);
  if (error != 0) return error;
  uint16_t opened;
  if (uint16_t dosError = call(DosName, &opened)) return dosError;
  *handle = opened;
  return 0;
}

}  // namespace

int32_t FileOpen(const uint8_t* name, int32_t length, FileHandle* handle) {
  // Read-only: the launcher never writes its own file, and so a launcher
  // file marked read-only still runs.
  return OpenFile(DosOpen, name, length, handle);
}

int32_t FileCreate(const uint8_t* name, int32_t length, FileHandle* handle) {
  // DOS truncates an existing file of that name and refuses a read-only
  // one with ErrorAccessDenied.
  return OpenFile(DosCreate, name, length, handle);
}

int32_t FileSeek(FileHandle handle, uint32_t position) {
  return DosSeek(static_cast<uint16_t>(handle), position);
}

int32_t FileRead(FileHandle handle, uint8_t* buffer, int32_t count, int32_t* got) {
  int32_t done = 0;
  while (done < count) {
    int32_t piece = Piece(count - done);
    uint16_t n;
    uint16_t error = DosRead(static_cast<uint16_t>(handle), buffer + done, static_cast<uint16_t>(piece), &n);
    if (error != 0) return error;
    done += n;
    // DOS reads less than asked only at the end of the file.
    if (n < piece) break;
  }
  *got = done;
  return 0;
}

int32_t FileWrite(FileHandle handle, const uint8_t* buffer, int32_t count) {
  int32_t done = 0;
  // A count of 0 would ask DOS to truncate the file, so nothing is asked.
  while (done < count) {
    int32_t piece = Piece(count - done);
    uint16_t n;
    uint16_t error = DosWrite(static_cast<uint16_t>(handle), buffer + done, static_cast<uint16_t>(piece), &n);
    if (error != 0) return error;
    // DOS stores less than given when the disk is full.
    if (n < piece) return ErrorWriteShort;
    done += n;
  }
  return 0;
}

int32_t FileClose(FileHandle handle) { return DosClose(static_cast<uint16_t>(handle)); }

int32_t FileDelete(const uint8_t* name, int32_t length) {
  int32_t error = CopyDosName(name, length, DosName, NameSize);
  if (error != 0) return error;
  return DosDelete(DosName);
}
