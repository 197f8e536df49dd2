/* The lean images on Linux, for every architecture (each one's image.ld
   names its output format and includes this): a position-independent
   executable without a C library or a dynamic loader, in two loadable
   segments that lie back to back in the file, so that no page padding
   makes it longer than its bytes.

     text   read and execute: the ELF and program headers, code, constants
            and the relocation records, which only the start-up code reads
     data   read and write: first the data that is read-only once the
            start-up code has relocated the image and set the canary (from
            its offset in the file, on a page of its own), then from the
            next page on the zero-filled variables and buffers, which take
            no bytes of the file, laid out so that a show touches few
            pages of them. Variables with a value of their own other
            than zero would; the image has none.

   The start-up code (runtime/linux/start.c) finds the relocations, the
   read-only-after-relocation range and the image's first byte through the
   symbols defined here. Pages are taken as 4 KiB. */
ENTRY(_start)

PHDRS {
  text PT_LOAD FILEHDR PHDRS FLAGS(5);
  data PT_LOAD FLAGS(6);
  stack PT_GNU_STACK FLAGS(6);
}

SECTIONS {
  PROVIDE_HIDDEN(__executable_start = 0);
  . = SIZEOF_HEADERS;
  .rela.dyn : { PROVIDE_HIDDEN(__rela_start = .); *(.rela.dyn .rela.*) PROVIDE_HIDDEN(__rela_end = .); } :text
  .text : { *(.text._start) *(.text .text.*) } :text
  /* Constants back to back, without the 16-byte alignment the ABI gives
     arrays: the image is built for the general registers only
     (cmake/posix.cmake, cmake/linux.cmake), whose instructions take
     operands at any address. The image mark (launcher/imagemark.cpp),
     which nothing in the image refers to, is kept last. */
  .rodata : SUBALIGN(1) { *(.rodata .rodata.*) KEEP(*(.imagemark)) } :text

  /* The same offset within the next page: the file stays contiguous. */
  . = ALIGN(4096) + (. & 4095);
  /* The start taken inside the section, after its alignment: taken before
     it, it can fall in the page before, which no segment maps, and then
     the whole mprotect fails. */
  .data.rel.ro : {
    PROVIDE_HIDDEN(__relro_start = .);
    *(.data.rel.ro.local .data.rel.ro.local.*) *(.data.rel.ro .data.rel.ro.*)
  } :data
  .got : { *(.got) *(.got.plt) } :data
  PROVIDE_HIDDEN(__relro_end = .);

  . = ALIGN(4096);
  .data : { *(.data .data.*) } :data
  ASSERT(SIZEOF(.data) == 0, "the lean launcher image has no variables with initial values but zero")
  /* The variables back to back, then the member copy's buffer
     (CopyBuffer), whose first pages every member's read fills: the
     variables share pages with it instead of taking pages of their own,
     each of which costs a fault when it is first touched. The folder's
     read buffer, which a show never touches, goes before them. The second
     line takes every section but CopyBuffer's (their names begin with
     "_Z", a capital or a small letter); one it missed would only come
     after the buffer. */
  .bss : {
    *(.bss.*ScanBuffer*)
    *(.bss .bss._Z* .bss.[A-BD-Z]* .bss.C[!o]* .bss.[a-z]*) *(COMMON)
    *(.bss.CopyBuffer)
    *(.bss.*)
  } :data

  /* Constructors would need a caller; the launcher has none. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  ASSERT(SIZEOF(.init_array) == 0, "the lean launcher image runs no constructors")

  /DISCARD/ : { *(.interp) *(.dynamic) *(.dynsym) *(.dynstr) *(.hash) *(.gnu.hash) *(.note .note.*)
                *(.eh_frame .eh_frame_hdr) *(.comment) *(.gnu.version*)
                *(.riscv.attributes) }
}
