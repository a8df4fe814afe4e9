/* A bootable 1.44 MB disk image: the boot sector (boot.S) in sector 0, run
   at 0000:7C00; from sector 1 on, the program as boot.S loads it into one
   64 KiB segment laid out as a .COM's (code from offset 100h, the stack at
   the top) but with nothing in 0..FFh; then zeros to the disk's end. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(boot_start)

SECTOR_BYTES = 512;
DISK_BYTES = 1474560;
STACK_BYTES = 0x2000;
LOADED_END_MARK = 0x4B4F;

SECTIONS
{
    .boot 0x7C00 : AT(0) {
        KEEP(*(.boot))
        . = SECTOR_BYTES - 2;
        SHORT(0xAA55)
    } = 0
    .text 0x100 : AT(SECTOR_BYTES) {
        KEEP(*(.start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    /* The last word loaded: boot.S checks it, as a disk that ends early may
       give zeros rather than an error (an emulator's short image). */
    .loaded_end : {
        __loaded_end_mark = .;
        SHORT(LOADED_END_MARK)
    }
    __bss_start = .;
    .bss (NOLOAD) : { *(.bss .bss.*) *(COMMON) }
    _end = .;
    /* What boot.S reads: every sector up to the uninitialised data, which
       the start-up code clears. */
    __program_sectors = (__bss_start - 0x100 + SECTOR_BYTES - 1) / SECTOR_BYTES;
    .disk_end DISK_BYTES - 1 : AT(DISK_BYTES - 1) { BYTE(0) }
    /DISCARD/ : { *(.eh_frame) *(.comment) *(.note*) }
}

ASSERT(_end + STACK_BYTES <= 0x10000, "the program and its stack do not fit in one 64 KiB segment")
