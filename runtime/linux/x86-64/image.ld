/* The lean launcher image on Linux x86-64, laid out as
   runtime/linux/image.ld says. */
OUTPUT_FORMAT("elf64-x86-64")
OUTPUT_ARCH(i386:x86-64)
INCLUDE image.ld
