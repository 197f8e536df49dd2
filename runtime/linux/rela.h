/* Relocate applies an image's relative relocations for its load address:
   records of offset, type and addend, each naming a place and the value it
   takes before the load address is added. A static position-independent
   image has no other kind. For start.c alone. */
#ifndef RUNTIME_LINUX_RELA_H
#define RUNTIME_LINUX_RELA_H

#include <elf.h>
#include <stdint.h>

/* Placed by image.ld. Hidden, so that code reaches them relative to itself
   before anything is relocated. */
extern const Elf64_Rela __rela_start[] __attribute__((visibility("hidden")));
extern const Elf64_Rela __rela_end[] __attribute__((visibility("hidden")));

static inline void Relocate(uintptr_t base) {
  for (const Elf64_Rela* r = __rela_start; r < __rela_end; r++) {
    *(uintptr_t*)(base + r->r_offset) = base + (uintptr_t)r->r_addend;
  }
}

#endif
