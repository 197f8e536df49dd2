// Starting a program through DOS's EXEC (INT 21h, 4B00h) and waiting for it.
#include "runtime/dos/dos.h"

namespace {

// The EXEC parameter block: the environment's segment (0: a copy of the
// caller's), then far pointers (offset, segment) to the command tail and
// to the two file control blocks that DOS copies into the new program's
// prefix.
struct ExecBlock {
  uint16_t Environment;
  uint16_t TailOffset, TailSegment;
  uint16_t Fcb1Offset, Fcb1Segment;
  uint16_t Fcb2Offset, Fcb2Segment;
};

// An empty command tail: length 0, then the CR that ends every tail.
const uint8_t EmptyTail[2] = {0, 13};
// A blank, unopened file control block (drive 0, eleven blanks for name
// and extension), for both FCBs of the new program's prefix: they match its
// empty command tail instead of holding what DOS parsed from the caller's
// own.
const uint8_t BlankFcb[16] = {0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0, 0, 0, 0};

ExecBlock Block;
// The stack pointer across EXEC, kept where CS can reach it: some DOS
// versions return with SS:SP and DS, ES lost.
uint32_t SavedStack;

}  // namespace

uint16_t DosExec(const char* name) {
  uint16_t segment = ProgramSegment();
  Block.Environment = 0;
  Block.TailOffset = Offset(EmptyTail);
  Block.TailSegment = segment;
  Block.Fcb1Offset = Offset(BlankFcb);
  Block.Fcb1Segment = segment;
  Block.Fcb2Offset = Offset(BlankFcb);
  Block.Fcb2Segment = segment;

  // EXEC may return with every register changed but CS:IP, so the frame
  // pointer and the segment registers are saved on the stack, the stack
  // pointer where CS reaches it, and all of them restored before the
  // compiler's code runs again. Moves and pops leave the carry flag as
  // DOS set it.
  bool carry;
  uint16_t ax = 0x4B00, bx = Offset(&Block), dx = Offset(name);
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "movl %%esp, %%cs:%[saved]\n\t"
      "int $0x21\n\t"
      "movw %%cs, %%bx\n\t"
      "movw %%bx, %%ss\n\t"
      "movl %%cs:%[saved], %%esp\n\t"
      "popw %%es\n\t"
      "popw %%ds\n\t"
      "popl %%ebp"
      : "=@ccc"(carry), "+a"(ax), "+b"(bx), "+d"(dx), [saved] "+m"(SavedStack)
      :
      : "ecx", "esi", "edi", "memory");
  return carry ? ax : 0;
}
