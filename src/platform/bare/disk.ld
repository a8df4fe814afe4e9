/* A bootable disk image that is also an empty FAT12 floppy, 1.44 MB or, as
   boot.S's __disk_sectors says, 2.88 MB: the boot sector (boot.S) in
   sector 0, run at 0000:7C00, with the volume's parameter block and a
   partition table; from sector 1 on, the program as boot.S loads it into
   one 64 KiB segment laid out as a .COM's (code from offset 100h, the stack
   at the top) but with nothing in 0..FFh. Those sectors are the volume's
   reserved ones, 1..127 whatever the program's size; then the two FATs,
   the root directory, and an empty data area. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(boot_start)

SECTOR_BYTES = 512;
DISK_BYTES = __disk_sectors * SECTOR_BYTES;
STACK_BYTES = 0x2000;
LOADED_END_MARK = 0x4B4F;
/* Where the boot sector's own bytes end: Windows writes a disk signature
   at 1B8h, before the partition table. */
BOOT_CODE_LIMIT = 0x1B8;
/* The packet interface of some BIOSes reads at most 127 sectors at once. */
MAX_PROGRAM_SECTORS = 127;

/* The FAT12 volume, as boot.S's parameter block describes it. */
__reserved_sectors = 1 + MAX_PROGRAM_SECTORS;
/* Both floppies' FATs: 2,720 clusters of one sector, or 2,799 of two. */
__fat_sectors = 9;
FAT_BYTES = __fat_sectors * SECTOR_BYTES;
FIRST_FAT = __reserved_sectors * SECTOR_BYTES;
SECOND_FAT = FIRST_FAT + FAT_BYTES;
ROOT_DIRECTORY = SECOND_FAT + FAT_BYTES;

SECTIONS
{
    .boot 0x7C00 : AT(0) {
        KEEP(*(.boot))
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
    /* Each FAT starts with the media byte (F0h, a 1.44 or 2.88 MB floppy)
       and two FFh bytes for the two entries before the first cluster; the
       rest is free clusters. The root directory holds the volume's label. */
    .first_fat FIRST_FAT : AT(FIRST_FAT) { BYTE(0xF0) BYTE(0xFF) BYTE(0xFF) }
    .second_fat SECOND_FAT : AT(SECOND_FAT) { BYTE(0xF0) BYTE(0xFF) BYTE(0xFF) }
    .root_directory ROOT_DIRECTORY : AT(ROOT_DIRECTORY) {
        BYTE(0x53) BYTE(0x54) BYTE(0x41) BYTE(0x52) BYTE(0x46) BYTE(0x49)
        BYTE(0x45) BYTE(0x4C) BYTE(0x44) BYTE(0x20) BYTE(0x20) /* "STARFIELD  " */
        BYTE(0x08) /* a volume label */
    }
    .disk_end DISK_BYTES - 1 : AT(DISK_BYTES - 1) { BYTE(0) }
    /DISCARD/ : { *(.eh_frame) *(.comment) *(.note*) }
}

ASSERT(_end + STACK_BYTES <= 0x10000, "the program and its stack do not fit in one 64 KiB segment")
ASSERT(__program_sectors <= MAX_PROGRAM_SECTORS, "the program does not fit in the reserved sectors")
ASSERT(__boot_code_end <= 0x7C00 + BOOT_CODE_LIMIT, "the boot sector's code runs into the disk signature")
ASSERT(SIZEOF(.boot) == SECTOR_BYTES, "the boot sector is not one sector")
