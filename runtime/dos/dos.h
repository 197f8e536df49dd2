// The real-mode run-time of every DOS program this project builds (the
// launcher, the programs and the test fixtures): the software
// interrupts of DOS and the BIOS, the DOS calls they share, and access to
// memory outside the program's own segment. cmake/dos.cmake links it, with
// the start-up code (startup.cpp) and the layout (tiny.ld), into every
// program made by add_dos_program.
//
// Every DOS program of this project is a tiny-model MZ executable (see
// tiny.ld): code, data and stack share one segment, the one that starts with
// the program segment prefix, and CS = DS = ES = SS all hold it. The code is
// 32-bit code run in real mode (g++ -m16), so every pointer is an offset in
// that segment and must stay below 64 KiB.
//
// DOS reports a failure with the carry flag and an error number in AX. The
// calls below return that number, or 0 for success.
#ifndef RUNTIME_DOS_DOS_H
#define RUNTIME_DOS_DOS_H

#include <stdint.h>

// The 16-bit registers an interrupt takes and returns. DS and ES are the
// program's segment throughout.
struct DosRegisters {
  uint16_t ax, bx, cx, dx, si, di;
};

// INT 21h with `r`; `r` receives the registers as DOS leaves them. Returns
// true when DOS set the carry flag (a failure; AX holds the error number).
extern "C" bool Int21(DosRegisters* r);

// INT 10h with `r`, likewise. Some BIOSes destroy BP and DS in the scroll
// functions, so both are saved around every interrupt.
extern "C" void Int10(DosRegisters* r);

// The 16-bit offset of `p` in the program's segment.
inline uint16_t Offset(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

// The program's segment (the segment of its program segment prefix).
inline uint16_t ProgramSegment() {
  uint16_t segment;
  asm volatile("movw %%cs, %0" : "=r"(segment));
  return segment;
}

// --- Memory outside the program's segment ----------------------------------

// The BIOS data area, and what the programs read in it.
enum : uint16_t {
  BiosDataSegment = 0x40,
  BiosTicksOffset = 0x6C,  // clock ticks since midnight, 32 bits
  BiosRowsOffset = 0x84,   // text rows less one (zero before the EGA)
};

// Reads one byte at `segment`:`offset`, through FS (g++ has no far
// pointers; DS and ES stay the program's).
inline uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %1, %%fs\n\tmovb %%fs:(%%bx), %0" : "=q"(value) : "r"(segment), "b"(offset));
  return value;
}

// Copies `count` bytes from `segment`:`offset` to `target` in the program's
// segment.
inline void CopyFromSegment(uint8_t* target, uint16_t segment, uint16_t offset, uint16_t count) {
  for (uint16_t i = 0; i < count; i++) target[i] = PeekByte(segment, static_cast<uint16_t>(offset + i));
}

// Copies `count` bytes from `source` in the program's segment to
// `segment`:`offset`.
inline void CopyToSegment(uint16_t segment, uint16_t offset, const uint8_t* source, uint16_t count) {
  uint32_t si = Offset(source), di = offset, cx = count;
  // ES is the program's segment everywhere else, so it is set and put back
  // within this one statement.
  asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep movsb\n\tpopw %%es"
               : "+S"(si), "+D"(di), "+c"(cx)
               : "r"(segment)
               : "memory");
}

// --- DOS calls ----------------------------------------------------------------
// Names are zero-terminated; each call returns DOS's error number, 0 for
// success.

// The handles DOS opens for every program.
enum : uint16_t { StandardInput = 0, StandardOutput = 1 };

// Opens an existing file for reading (3Dh, access 0).
uint16_t DosOpen(const char* name, uint16_t* handle);
// Creates a file, or truncates an existing one (3Ch); a read-only file is
// refused with 5, on every DOS and emulator.
uint16_t DosCreate(const char* name, uint16_t* handle);
// Reads up to `count` bytes (3Fh); `*got` tells how many (fewer only at the
// end of a file, or a line from the console).
uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t* got);
// Writes `count` bytes (40h); `*written` tells how many were stored (fewer
// when the disk is full). A count of 0 truncates the file there.
uint16_t DosWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t* written);
// Positions to byte `position` from the start of the file (42h, method 0).
uint16_t DosSeek(uint16_t handle, uint32_t position);
uint16_t DosClose(uint16_t handle);
uint16_t DosDelete(const char* name);

// The device information of a handle (4400h).
uint16_t DosDeviceInfo(uint16_t handle, uint16_t* info);
// Whether device information `info` is the console's input: a device, not a
// file, with the console-input flag.
inline bool IsConsoleInput(uint16_t info) {
  enum : uint16_t { DeviceFlag = 0x80, ConsoleInputFlag = 0x01 };
  return (info & (DeviceFlag | ConsoleInputFlag)) == (DeviceFlag | ConsoleInputFlag);
}
// Whether device information `info` is the console's output: a device
// with the console-output flag, not a file or another device.
inline bool IsConsoleOutput(uint16_t info) {
  enum : uint16_t { DeviceFlag = 0x80, ConsoleOutputFlag = 0x02 };
  return (info & (DeviceFlag | ConsoleOutputFlag)) == (DeviceFlag | ConsoleOutputFlag);
}

// Whether standard input is the console; false when DOS cannot tell.
bool StandardInputIsConsole();

// Writes a zero-terminated text to standard output; a failure is ignored.
void DosPrint(const char* text);

// Shrinks (or grows) the program's memory block to `paragraphs` (4Ah).
uint16_t DosResizeBlock(uint16_t paragraphs);

// Starts the program file `name` (no search along a path) with an empty
// command tail, the environment copied and the console inherited, and waits
// until it ends (4B00h). The result says whether it could be started; its
// exit status is not reported.
uint16_t DosExec(const char* name);

// Ends the program with exit code `status` (ERRORLEVEL).
[[noreturn]] inline void DosExit(uint8_t status) {
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | status)) : "memory");
  __builtin_unreachable();
}

// --- The program -------------------------------------------------------------

// The program's entry, called by the start-up code (startup.cpp) with the
// segment registers and the stack set up and the static data zeroed. Each
// DOS program defines it; it ends the program with DosExit.
extern "C" [[noreturn]] void DosEntry();

// The parts of the program's memory, set by tiny.ld: the start of its
// static data, the top of its stack (the end of the memory it keeps while a
// program it started runs) and the end of the static data it gives back
// before it starts one (the end of the memory DOS gives it at load).
extern "C" uint8_t DosBssStart[], DosStackTop[], DosBlockEnd[];
// The paragraphs from the prefix to the top of the stack, rounded up: what
// the program keeps while a program it started runs (its address is the
// number).
extern "C" uint8_t DosKeptParagraphs[];

#endif
