// The DOS calls every program of this project shares (see dos.h).
#include "runtime/dos/dos.h"

// Int21 and Int10 (see dos.h), in assembly: both load the six registers
// from the block, run their interrupt and store the registers back, through
// one shared loader and one shared tail. The compiler, left to move six
// registers through a pointer, spills every one of them and spends more
// than twice the bytes. The block's address arrives in EAX (-mregparm=3)
// and is kept in EBP, which addresses the program's segment through SS as
// DS does; EBX, ESI, EDI and EBP are the caller's and are put back.
asm(R"(
  .pushsection .text.DosInterrupts,"ax",@progbits
  .globl Int21
  .type Int21, @function
Int21:
  calll DosLoadRegisters
  int $0x21
  jmp DosStoreRegisters

  .globl Int10
  .type Int10, @function
Int10:
  calll DosLoadRegisters
  int $0x10
  jmp DosStoreRegisters

# Under its return address: the caller's EBX, ESI, EDI, EBP and DS, then
# the block's address, which stays on the stack for DosStoreRegisters.
DosLoadRegisters:
  popl %edx
  pushl %ebx
  pushl %esi
  pushl %edi
  pushl %ebp
  pushw %ds
  pushl %eax
  pushl %edx
  movl %eax, %ebp
  movw (%ebp), %ax
  movw 2(%ebp), %bx
  movw 4(%ebp), %cx
  movw 6(%ebp), %dx
  movw 8(%ebp), %si
  movw 10(%ebp), %di
  retl

# Neither the moves nor the pops change the carry flag the interrupt left.
DosStoreRegisters:
  popl %ebp
  movw %ax, (%ebp)
  movw %bx, 2(%ebp)
  movw %cx, 4(%ebp)
  movw %dx, 6(%ebp)
  movw %si, 8(%ebp)
  movw %di, 10(%ebp)
  setc %al
  movzbl %al, %eax
  popw %ds
  popl %ebp
  popl %edi
  popl %esi
  popl %ebx
  retl
  .popsection
)");

namespace {

// Runs `r` through DOS: its error number when DOS set the carry flag, else 0.
uint16_t Call(DosRegisters* r) { return Int21(r) ? r->ax : 0; }

}  // namespace

uint16_t DosOpen(const char* name, uint16_t* handle) {
  DosRegisters r = {0x3D00, 0, 0, Offset(name), 0, 0};
  if (uint16_t error = Call(&r)) return error;
  *handle = r.ax;
  return 0;
}

uint16_t DosCreate(const char* name, uint16_t* handle) {
  // DOS refuses to truncate a read-only file, but some emulators truncate
  // it all the same, so the attribute (4300h; bit 0, read-only) is looked
  // at first. A file that is not there has none.
  enum : uint16_t { ReadOnlyAttribute = 0x01, AccessDenied = 5 };
  DosRegisters attributes = {0x4300, 0, 0, Offset(name), 0, 0};
  if (Call(&attributes) == 0 && (attributes.cx & ReadOnlyAttribute) != 0) return AccessDenied;
  DosRegisters r = {0x3C00, 0, 0, Offset(name), 0, 0};
  if (uint16_t error = Call(&r)) return error;
  *handle = r.ax;
  return 0;
}

uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t* got) {
  DosRegisters r = {0x3F00, handle, count, Offset(buffer), 0, 0};
  if (uint16_t error = Call(&r)) return error;
  *got = r.ax;
  return 0;
}

uint16_t DosWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t* written) {
  DosRegisters r = {0x4000, handle, count, Offset(buffer), 0, 0};
  if (uint16_t error = Call(&r)) return error;
  *written = r.ax;
  return 0;
}

uint16_t DosSeek(uint16_t handle, uint32_t position) {
  uint16_t high = static_cast<uint16_t>(position >> 16), low = static_cast<uint16_t>(position);
  DosRegisters r = {0x4200, handle, high, low, 0, 0};
  return Call(&r);
}

uint16_t DosClose(uint16_t handle) {
  DosRegisters r = {0x3E00, handle, 0, 0, 0, 0};
  return Call(&r);
}

uint16_t DosDelete(const char* name) {
  DosRegisters r = {0x4100, 0, 0, Offset(name), 0, 0};
  return Call(&r);
}

uint16_t DosDeviceInfo(uint16_t handle, uint16_t* info) {
  DosRegisters r = {0x4400, handle, 0, 0, 0, 0};
  if (uint16_t error = Call(&r)) return error;
  *info = r.dx;
  return 0;
}

bool StandardInputIsConsole() {
  uint16_t info;
  return DosDeviceInfo(StandardInput, &info) == 0 && IsConsoleInput(info);
}

void DosPrint(const char* text) {
  uint16_t count = 0;
  while (text[count]) count++;
  uint16_t written;
  (void)DosWrite(StandardOutput, text, count, &written);
}

uint16_t DosResizeBlock(uint16_t paragraphs) {
  // ES holds the program's segment, the block to resize.
  DosRegisters r = {0x4A00, paragraphs, 0, 0, 0, 0};
  return Call(&r);
}
