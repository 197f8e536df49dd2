; A program that ends at once with status 0: a whole x86-64 Linux ELF
; executable in 129 bytes, one loaded segment, no libraries. The benchmark
; pads copies of it to the sizes of the show's program members.
BITS 64
        org     0x400000

ElfHeader:
        db      0x7F, "ELF", 2, 1, 1, 0         ; 64-bit, little-endian, version 1
        times 8 db 0
        dw      2                               ; an executable
        dw      0x3E                            ; x86-64
        dd      1
        dq      Start
        dq      ProgramHeader - $$
        dq      0                               ; no section headers
        dd      0
        dw      ElfHeaderSize
        dw      ProgramHeaderSize
        dw      1
        dw      0, 0, 0
ElfHeaderSize equ $ - ElfHeader

ProgramHeader:
        dd      1                               ; a loadable segment
        dd      5                               ; read and execute
        dq      0
        dq      $$
        dq      $$
        dq      FileSize
        dq      FileSize
        dq      0x1000
ProgramHeaderSize equ $ - ProgramHeader

Start:
        mov     eax, 60                         ; exit
        xor     edi, edi
        syscall

FileSize equ $ - $$
