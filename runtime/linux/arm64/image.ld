/* The lean launcher image on Linux arm64, laid out as runtime/linux/image.ld
   says, on pages of 4 KiB. */
OUTPUT_FORMAT("elf64-littleaarch64")
OUTPUT_ARCH(aarch64)
INCLUDE image.ld
