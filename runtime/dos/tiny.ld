/* The layout of every DOS program of this project: a tiny-model MZ
   executable whose code, data and stack share one 64 KiB segment, the one
   that starts with the program segment prefix (PSP). The link produces an
   ELF file whose load image, dumped with objcopy -O binary, is the MZ file:
   the 32-byte header written here from link-time symbols, then the code and
   data as DOS loads them at PSP:0100h.

   The header sets CS = SS = the PSP's segment (FFF0h relative to the load
   segment PSP+10h), IP = DosStart and SP = the top of the stack; it has no
   relocations and asks for exactly the extra memory that the static data
   and a stack of 4000 bytes need, no more, so that the programs it starts
   have room. A launcher's image mark (launcher/imagemark.cpp) follows the
   header's 32 bytes within the header itself, which DOS never loads: the
   file says the launcher's base and target, and the memory it keeps stays
   as it was.

   In memory: the PSP, the image, the static data the program keeps, the
   stack, then the static data it gives back (.bss.given): the member
   store's, which only the notice switch and the writing of the members
   use, before any program is started. The launcher shrinks its block to DosKeptParagraphs before
   each start (platform/dos/program.cpp), so that a started program has
   those bytes too. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(DosStart)

StackSize = 4000;

SECTIONS {
  .header 0 : AT(0) {
    SHORT(0x5A4D)                            /* "MZ" */
    SHORT(DosFileSize % 512)                 /* bytes in the last page */
    SHORT((DosFileSize + 511) / 512)         /* pages of 512 bytes */
    SHORT(0)                                 /* relocations */
    SHORT(DosHeaderSize / 16)                /* header paragraphs */
    SHORT(DosExtraParagraphs)                /* minimum extra paragraphs */
    SHORT(DosExtraParagraphs)                /* maximum extra paragraphs */
    SHORT(0xFFF0)                            /* SS, relative to PSP+10h */
    SHORT(DosStackTop)                       /* SP */
    SHORT(0)                                 /* checksum */
    SHORT(DosStart)                          /* IP */
    SHORT(0xFFF0)                            /* CS, relative to PSP+10h */
    SHORT(0x1C)                              /* relocation table offset */
    SHORT(0)                                 /* overlay */
    . = 32;
    KEEP(*(.imagemark))
    . = ALIGN(16);
    DosHeaderSize = .;
  }
  .text 0x100 : AT(DosHeaderSize) {
    *(.text.start)
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.* .data.rel.ro .data.rel.ro.*) *(.got .got.plt) }
  DosImageEnd = .;
  . = ALIGN(4);
  DosBssStart = .;
  /* The launcher's buffers whose lives never overlap share their bytes,
     so that it keeps less memory while a program runs: the file layer's
     DosName lives within one open, create or delete, the console's
     LineBuffer within one ConsoleReadLine, and ProgramName within one
     EXEC. In other programs these match nothing. */
  OVERLAY : NOCROSSREFS {
    .bss.shared.name { *(.bss.*DosName*) }
    .bss.shared.line { *(.bss.*LineBuffer*) }
    .bss.shared.program { *(.bss.*ProgramName*) }
  }
  /* All but the member store's objects, which CMake names
     <target>.dir/memberstore/<source>.o; those go to .bss.given below. */
  .bss (NOLOAD) : ALIGN(4) {
    *(EXCLUDE_FILE(*.dir/memberstore/*) .bss EXCLUDE_FILE(*.dir/memberstore/*) .bss.*) *(COMMON)
    DosBssEnd = .;
  }
  DosStackTop = ALIGN(DosBssEnd, 4) + StackSize;
  /* The member store's data (its header and copy buffers, the launcher
     file's handle, the base, the first argument): the notice switch and
     the writing of the members are all that use it, and both are done
     before the first program starts. In other programs this is empty. */
  . = ALIGN(DosStackTop, 16);
  .bss.given (NOLOAD) : {
    *(.bss .bss.*)
  }
  DosBlockEnd = .;
  /* Nothing runs static constructors: there must be none. */
  .init_array (NOLOAD) : { *(.init_array .init_array.* .ctors .ctors.*) }
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array* .dtors*) }
}

DosFileSize = DosHeaderSize + (DosImageEnd - 0x100);
/* Paragraphs the program keeps from its PSP on while a program it started
   runs: the PSP, the image, the static data it keeps and the stack. */
DosKeptParagraphs = (DosStackTop + 15) / 16;
/* The extra memory the program asks DOS for when it is loaded: the static
   data, the stack and the data it gives back later. */
DosExtraParagraphs = (DosBlockEnd + 15) / 16 - 16 - (DosImageEnd - 0x100 + 15) / 16;

ASSERT(SIZEOF(.init_array) == 0, "static constructors are not run")
ASSERT(DosStackTop < 0x10000, "a tiny-model program must fit in one segment, its stack top included")
ASSERT(DosBlockEnd >= DosStackTop, "the memory asked for at load must hold the stack")
ASSERT(DosBlockEnd <= 0x10000, "a tiny-model program must fit in one segment, the data it gives back included")
