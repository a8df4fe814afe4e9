/* A flat .COM: one 64 KiB segment holding the PSP (0..FFh), code, data,
   uninitialised data and the stack, which DOS starts near FFFEh. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_BYTES = 0x2000;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    __bss_start = .;
    .bss : { *(.bss .bss.*) *(COMMON) }
    _end = .;
    /DISCARD/ : { *(.eh_frame) *(.comment) *(.note*) }
}

ASSERT(_end + STACK_BYTES <= 0x10000, "the program and its stack do not fit in one 64 KiB segment")
