/* The sections of a Windows program without a C run-time, laid out to keep
   the image small: code, read-only data and the import tables share one
   section that can be read and executed but not written (the loader makes
   the import address table writable while it fills it in), zeroed data has
   a section of its own that takes no room in the file, and the base
   relocations follow, so ASLR can move the image. Initialised writable
   data has no place here: such a program has none. */
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + __section_alignment__ :
  {
    *(.text)
    *(SORT(.text$*))
    *(.text.*)
    . = ALIGN(16);
    *(.rdata)
    KEEP (*(.rdata$relocated))
    *(SORT(.rdata$*))
    /* The import tables. The linker takes the import and the import
       address table directories from the places of these four symbols
       where there is no section named .idata. */
    . = ALIGN(8);
    ".idata$2" = ABSOLUTE(.) - __image_base__;
    KEEP (SORT(*)(.idata$2))
    KEEP (SORT(*)(.idata$3))
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    . = ALIGN(8);
    ".idata$4" = ABSOLUTE(.) - __image_base__;
    KEEP (SORT(*)(.idata$4))
    ".idata$5" = ABSOLUTE(.) - __image_base__;
    __IAT_start__ = .;
    SORT(*)(.idata$5)
    __IAT_end__ = .;
    ".idata$6" = ABSOLUTE(.) - __image_base__;
    KEEP (SORT(*)(.idata$6))
    KEEP (SORT(*)(.idata$7))
    /* The image mark (launcher/imagemark.cpp), which nothing in the image
       refers to, last. */
    KEEP (*(.imagemark))
  }
  .data BLOCK(__section_alignment__) :
  {
    *(.data)
    *(SORT(.data$*))
  }
  .bss BLOCK(__section_alignment__) :
  {
    *(.bss)
    *(SORT(.bss$*))
    *(COMMON)
  }
  .reloc BLOCK(__section_alignment__) :
  {
    *(.reloc)
  }
  /DISCARD/ :
  {
    *(.drectve)
    *(.note.GNU-stack)
    *(.gnu.lto_*)
    *(.ctors)
    *(.dtors)
  }
}
ASSERT(SIZEOF(.data) == 0, "a program without a C run-time keeps no initialised writable data")
