// Byte files in the working directory through DOS (INT 21h handle
// functions). DOS's error numbers are passed through as they come; short
// transfers where a count was demanded are the file layer's 100 and 101.
#include "platform/dos/dos.h"
#include "platform/platform.h"

namespace {

enum : int32_t { NameSize = 256 };

// The name of the call in progress, zero-terminated as DOS wants it.
char DosName[NameSize];

// Opens or creates (DOS function `function`) the file `name`.
int32_t OpenFile(uint16_t function, const uint8_t* name, int32_t length, FileHandle* handle) {
  int32_t error = CopyDosName(name, length, DosName, NameSize);
  if (error != 0) return error;
  DosRegisters r = {function, 0, 0, Offset(DosName), 0, 0};
  if (Int21(&r)) return r.ax;
  *handle = r.ax;
  return 0;
}

// The largest transfer asked of DOS at once; CX counts bytes in 16 bits.
enum : int32_t { TransferLimit = 0x8000 };

}  // namespace

int32_t FileOpen(const uint8_t* name, int32_t length, FileHandle* handle) {
  // Read-only (3Dh, access 0): the launcher never writes its own file, and
  // so a launcher file marked read-only still runs.
  return OpenFile(0x3D00, name, length, handle);
}

int32_t FileCreate(const uint8_t* name, int32_t length, FileHandle* handle) {
  // Function 3Ch truncates an existing file of that name and refuses a
  // read-only one with error 5.
  return OpenFile(0x3C00, name, length, handle);
}

int32_t FileSeek(FileHandle handle, uint32_t position) {
  DosRegisters r = {0x4200, static_cast<uint16_t>(handle), static_cast<uint16_t>(position >> 16),
                    static_cast<uint16_t>(position), 0, 0};
  if (Int21(&r)) return r.ax;
  return 0;
}

int32_t FileRead(FileHandle handle, uint8_t* buffer, int32_t count, int32_t* got) {
  int32_t done = 0;
  while (done < count) {
    int32_t piece = count - done > TransferLimit ? TransferLimit : count - done;
    DosRegisters r = {0x3F00, static_cast<uint16_t>(handle), static_cast<uint16_t>(piece),
                      Offset(buffer + done), 0, 0};
    if (Int21(&r)) return r.ax;
    done += r.ax;
    // DOS reads less than asked only at the end of the file.
    if (r.ax < piece) break;
  }
  *got = done;
  return 0;
}

int32_t FileWrite(FileHandle handle, const uint8_t* buffer, int32_t count) {
  int32_t done = 0;
  // A count of 0 would ask DOS to truncate the file, so nothing is asked.
  while (done < count) {
    int32_t piece = count - done > TransferLimit ? TransferLimit : count - done;
    DosRegisters r = {0x4000, static_cast<uint16_t>(handle), static_cast<uint16_t>(piece),
                      Offset(buffer + done), 0, 0};
    if (Int21(&r)) return r.ax;
    // DOS stores less than given when the disk is full.
    if (r.ax < piece) return ErrorWriteShort;
    done += r.ax;
  }
  return 0;
}

int32_t FileClose(FileHandle handle) {
  DosRegisters r = {0x3E00, static_cast<uint16_t>(handle), 0, 0, 0, 0};
  if (Int21(&r)) return r.ax;
  return 0;
}

int32_t FileDelete(const uint8_t* name, int32_t length) {
  int32_t error = CopyDosName(name, length, DosName, NameSize);
  if (error != 0) return error;
  DosRegisters r = {0x4100, 0, 0, Offset(DosName), 0, 0};
  if (Int21(&r)) return r.ax;
  return 0;
}
