/* The lean launcher image on Linux riscv64, laid out as
   runtime/linux/image.ld says. */
OUTPUT_FORMAT("elf64-littleriscv")
OUTPUT_ARCH(riscv)
INCLUDE image.ld
