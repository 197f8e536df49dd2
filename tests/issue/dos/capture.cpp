// A DOS fixture for the show's tests: starts TOLVREEN.EXE from the working
// directory and keeps what each video mode showed just before a program
// left it. It hooks the video BIOS (INT 10h) while the show runs:
//   - setting text mode 3 while mode 13h is on writes the colour table (256
//     x 3 six-bit values, read back from the card) and the 64000 pixels at
//     A000:0000 to \PIC0.VGA, \PIC1.VGA, ...;
//   - setting mode 13h while text mode 3 is on writes the 4000 bytes of the
//     text screen at B800:0000 to \TXT0.SCR, \TXT1.SCR, ...;
//   - loading a text font (AX = 1110h) writes the text screen as above, then
//     the font's rows as given (CX characters of 16 rows at ES:BP) to
//     \FNT0.BIN, \FNT1.BIN, ...;
//   - with each text screen, the font the card shows it in: the 8192 bytes
//     of plane 2 (256 characters of 32 rows), read back from the card, to
//     \PLN0.BIN, \PLN1.BIN, ...
// The program calls INT 10h outside DOS, so the hook may call DOS itself.
#include "runtime/dos/dos.h"

extern "C" void CaptureHook();
extern "C" uint16_t OldInt10[2];

asm(R"(
  .pushsection .text.capture, "ax", @progbits
  .code16
  .globl CaptureHook
CaptureHook:
  cmpw $0x0003, %ax
  je 1f
  cmpw $0x0013, %ax
  je 2f
  cmpw $0x1110, %ax
  je 5f
Chain:
  ljmpw *%cs:OldInt10
1:
  pushw %ds
  pushw $0x40
  popw %ds
  cmpb $0x13, 0x49
  popw %ds
  jne Chain
  callw DumpGraphics
  jmp Chain
2:
  pushw %ds
  pushw $0x40
  popw %ds
  cmpb $0x03, 0x49
  popw %ds
  jne Chain
  callw DumpText
  jmp Chain
5:
  callw DumpText
  callw DumpFont
  jmp Chain

# Plane 2 holds the text font. It is read with the sequencer and the
# graphics controller set as for loading a font, then set back to text mode.
DumpPlane:
  pushal
  pushw %ds
  pushw %es
  movw %cs, %ax
  movw %ax, %es
  cli
  movw $0x3C4, %dx
  movw $0x0402, %ax
  outw %ax, %dx
  movw $0x0704, %ax
  outw %ax, %dx
  movw $0x3CE, %dx
  movw $0x0204, %ax
  outw %ax, %dx
  movw $0x0005, %ax
  outw %ax, %dx
  movw $0x0406, %ax
  outw %ax, %dx
  movw $0xA000, %ax
  movw %ax, %ds
  xorw %si, %si
  movw $CapturePlane, %di
  movw $8192, %cx
  cld
  rep movsb
  movw $0x3C4, %dx
  movw $0x0302, %ax
  outw %ax, %dx
  movw $0x0304, %ax
  outw %ax, %dx
  movw $0x3CE, %dx
  movw $0x0004, %ax
  outw %ax, %dx
  movw $0x1005, %ax
  outw %ax, %dx
  movw $0x0E06, %ax
  outw %ax, %dx
  sti
  movw %cs, %ax
  movw %ax, %ds
  movw $0x3C00, %ax
  xorw %cx, %cx
  movw $PlaneName, %dx
  int $0x21
  jc 7f
  movw %ax, %bx
  movw $0x4000, %ax
  movw $8192, %cx
  movw $CapturePlane, %dx
  int $0x21
  movw $0x3E00, %ax
  int $0x21
  incb PlaneName + 4
7:
  popw %es
  popw %ds
  popal
  retw

DumpFont:
  pushal
  pushw %ds
  pushw %es
  pushw %fs
  movw %cx, %si
  movw %bp, %di
  movw %es, %ax
  movw %ax, %fs
  movw %cs, %ax
  movw %ax, %ds
  movw $0x3C00, %ax
  xorw %cx, %cx
  movw $FontName, %dx
  int $0x21
  jc 6f
  movw %ax, %bx
  movw %si, %cx
  shlw $4, %cx
  movw %di, %dx
  pushw %ds
  pushw %fs
  popw %ds
  movw $0x4000, %ax
  int $0x21
  popw %ds
  movw $0x3E00, %ax
  int $0x21
  incb FontName + 4
6:
  popw %fs
  popw %es
  popw %ds
  popal
  retw

DumpGraphics:
  pushal
  pushw %ds
  pushw %es
  movw %cs, %ax
  movw %ax, %ds
  movw %ax, %es
  movw $0x1017, %ax
  xorw %bx, %bx
  movw $256, %cx
  movw $CapturePalette, %dx
  pushfw
  lcallw *%cs:OldInt10
  movw $0x3C00, %ax
  xorw %cx, %cx
  movw $PictureName, %dx
  int $0x21
  jc 3f
  movw %ax, %bx
  movw $0x4000, %ax
  movw $768, %cx
  movw $CapturePalette, %dx
  int $0x21
  pushw %ds
  movw $0xA000, %ax
  movw %ax, %ds
  movw $0x4000, %ax
  movw $64000, %cx
  xorw %dx, %dx
  int $0x21
  popw %ds
  movw $0x3E00, %ax
  int $0x21
  incb PictureName + 4
3:
  popw %es
  popw %ds
  popal
  retw

DumpText:
  pushal
  pushw %ds
  pushw %es
  movw %cs, %ax
  movw %ax, %ds
  movw %ax, %es
  movw $0x3C00, %ax
  xorw %cx, %cx
  movw $TextName, %dx
  int $0x21
  jc 4f
  movw %ax, %bx
  pushw %ds
  movw $0xB800, %ax
  movw %ax, %ds
  movw $0x4000, %ax
  movw $4000, %cx
  xorw %dx, %dx
  int $0x21
  popw %ds
  movw $0x3E00, %ax
  int $0x21
  incb TextName + 4
4:
  popw %es
  popw %ds
  popal
  jmp DumpPlane

  .data
  .globl OldInt10
OldInt10:
  .word 0, 0
PictureName:
  .asciz "\\PIC0.VGA"
TextName:
  .asciz "\\TXT0.SCR"
FontName:
  .asciz "\\FNT0.BIN"
PlaneName:
  .asciz "\\PLN0.BIN"
  .bss
CapturePalette:
  .skip 768
CapturePlane:
  .skip 8192
  .code16gcc
  .popsection
)");

void DosEntry() {
  // A COM program owns all memory; the show needs it.
  if (DosResizeBlock(Offset(DosKeptParagraphs)) != 0) DosExit(1);

  uint16_t ax = 0x3510, segment, offset;
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %w1\n\tpopw %%es"
               : "+a"(ax), "=c"(segment), "=b"(offset)
               :
               : "memory", "cc");
  OldInt10[0] = offset;
  OldInt10[1] = segment;
  DosRegisters hook = {0x2510, 0, 0, Offset(reinterpret_cast<const void*>(CaptureHook)), 0, 0};
  (void)Int21(&hook);

  (void)DosExec("TOLVREEN.EXE");

  ax = 0x2510;
  asm volatile("pushw %%ds\n\tmovw %w1, %%ds\n\tint $0x21\n\tpopw %%ds"
               : "+a"(ax)
               : "r"(segment), "d"(offset)
               : "memory", "cc");
  DosExit(0);
}
