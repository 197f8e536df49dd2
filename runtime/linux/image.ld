/* The lean launcher image on Linux x86-64: a position-independent
   executable without a C library or a dynamic loader, in three loadable
   segments that lie back to back in the file, so that no page padding
   makes it longer than its bytes.

     text   read and execute: the ELF and program headers, code, constants
            and the relocation records, which only the start-up code reads
     relro  read and write until the start-up code has relocated the image
            and set the canary, then read-only (it begins on a page of its
            own and the data after it on the next)
     data   read and write: variables and zero-filled buffers

   The start-up code (runtime/linux/start.c) finds the relocations, the
   read-only-after-relocation range and the image's first byte through the
   symbols defined here. */
OUTPUT_FORMAT("elf64-x86-64")
OUTPUT_ARCH(i386:x86-64)
ENTRY(_start)

PHDRS {
  text PT_LOAD FILEHDR PHDRS FLAGS(5);
  relro PT_LOAD FLAGS(6);
  data PT_LOAD FLAGS(6);
  stack PT_GNU_STACK FLAGS(6);
}

SECTIONS {
  PROVIDE_HIDDEN(__executable_start = 0);
  . = SIZEOF_HEADERS;
  .relr.dyn : { PROVIDE_HIDDEN(__relr_start = .); *(.relr.dyn) PROVIDE_HIDDEN(__relr_end = .); } :text
  .rela.dyn : { *(.rela.dyn .rela.*) } :text
  ASSERT(SIZEOF(.rela.dyn) == 0, "the lean launcher image relocates only packed relative relocations")
  .text : { *(.text._start) *(.text .text.*) } :text
  .rodata : { *(.rodata .rodata.*) } :text

  /* The same offset within the next page: the file stays contiguous. */
  . = ALIGN(4096) + (. & 4095);
  PROVIDE_HIDDEN(__relro_start = .);
  .data.rel.ro : { *(.data.rel.ro.local .data.rel.ro.local.*) *(.data.rel.ro .data.rel.ro.*) } :relro
  .got : { *(.got) *(.got.plt) } :relro
  PROVIDE_HIDDEN(__relro_end = .);

  . = ALIGN(4096) + (. & 4095);
  .data : { *(.data .data.*) } :data
  .bss : { *(.bss .bss.*) *(COMMON) } :data

  /* Constructors would need a caller; the launcher has none. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  ASSERT(SIZEOF(.init_array) == 0, "the lean launcher image runs no constructors")

  /DISCARD/ : { *(.interp) *(.dynamic) *(.dynsym) *(.dynstr) *(.hash) *(.gnu.hash) *(.note .note.*)
                *(.eh_frame .eh_frame_hdr) *(.comment) *(.gnu.version*) }
}
