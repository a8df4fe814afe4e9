# The boot sector: the BIOS loads it at 0000:7C00 and jumps to it with the
# boot drive in DL (00h for the first floppy, 80h for the first hard disk or
# a USB stick). It reads the program (__program_sectors sectors from sector
# 1, see disk.ld) to PROGRAM_SEGMENT:0100 and starts it there as DOS starts
# a .COM: CS, DS, ES and SS on its segment, SP at the top.
#
# The sector is also a FAT12 floppy's boot sector and a hard disk's master
# boot record, as USB sticks are booted by BIOSes that want either: a BIOS
# parameter block at 0Bh (a 1.44 MB or 2.88 MB floppy whose reserved
# sectors hold the program) and a partition table at 1BEh with one active
# FAT12 partition that is the whole image. Some BIOSes write their own
# parameter block over ours when they boot a stick as a floppy, one of
# FAT32's size (to 59h), so the code starts after that, at 5Ah, and reads
# nothing there.
#
# A floppy is read by cylinder, head and sector for its own geometry. A
# hard disk is read through the BIOS's packet interface (42h) where the BIOS
# has it (41h says so; BIOSes from before about 1995 do not), else by
# cylinder, head and sector in the geometry that the BIOS reports (08h),
# whatever it made up for the image. Reads by cylinder, head and sector stop
# at a track's end, as some BIOSes cannot go on to the next head; none
# crosses a 64 KiB boundary, which the floppy's DMA cannot, as the program
# is read to one such segment. A failed read is tried three times (a
# floppy's motor may still be spinning up); then, as when the program's
# last word is not the mark disk.ld puts there, a message on the screen,
# and the machine halts. Plain 8086 code, so that on an older CPU the
# program's own start-up code can say it needs a 386.
    .code16

# Offset 100h of this segment is linear 10000h: the sectors are read to a
# 64 KiB boundary, so that no read crosses one.
    .equ PROGRAM_SEGMENT, 0x0FF0
    .equ READ_TRIES, 3

# The floppy that the image is: 80 cylinders of 2 heads and 18 sectors
# (1.44 MB), unless the build gives the assembler another
# FLOPPY_SECTORS_PER_TRACK (--defsym; 36 for a 2.88 MB floppy, whose volume
# also wants CLUSTER_SECTORS 2 and ROOT_DIRECTORY_ENTRIES 240). disk.ld lays
# out the rest of the FAT12 volume from __disk_sectors: the two FATs after
# the reserved sectors, then the root directory; the data area stays empty.
    .equ SECTOR_BYTES, 512
    .ifndef FLOPPY_SECTORS_PER_TRACK
    .equ FLOPPY_SECTORS_PER_TRACK, 18
    .endif
    .ifndef CLUSTER_SECTORS
    .equ CLUSTER_SECTORS, 1
    .endif
    .ifndef ROOT_DIRECTORY_ENTRIES
    .equ ROOT_DIRECTORY_ENTRIES, 224
    .endif
    .equ FLOPPY_HEADS, 2
    .equ FLOPPY_CYLINDERS, 80
    .equ DISK_SECTORS, FLOPPY_CYLINDERS * FLOPPY_HEADS * FLOPPY_SECTORS_PER_TRACK
    .globl __disk_sectors
    .equ __disk_sectors, DISK_SECTORS
    .equ FAT_COUNT, 2
    # Both the 1.44 MB and the 2.88 MB floppy's.
    .equ FLOPPY_MEDIA, 0xF0
    .equ EXTENDED_BPB_SIGNATURE, 0x29
    .equ FAT32_BPB_END, 0x5A

# The BIOS's disk services (INT 13h) used here.
    .equ DISK_RESET, 0x00
    .equ DISK_READ, 0x02
    .equ DISK_GEOMETRY, 0x08
    .equ DISK_EXTENSIONS_CHECK, 0x41
    .equ DISK_PACKET_READ, 0x42
    .equ EXTENSIONS_ASKED, 0x55AA
    .equ EXTENSIONS_PRESENT, 0xAA55
    .equ EXTENSIONS_PACKET_ACCESS, 0x01
    .equ CHS_SECTOR_BITS, 0x3F

# The partition table's one entry: bootable, FAT12 (under 32 MB), the whole
# image from LBA 0, its ends also as cylinder, head and sector in the
# floppy's geometry (sector from 1, the cylinder's bits 8-9 in the sector
# byte's top bits).
    .equ PARTITION_TABLE, 0x1BE
    .equ PARTITION_ACTIVE, 0x80
    .equ PARTITION_FAT12, 0x01
    .equ LAST_CYLINDER, FLOPPY_CYLINDERS - 1

    .section .boot, "awx"
    .globl boot_start
boot_start:
    jmp boot_code
    nop
oem_name:
    .ascii "STARFLD "
# The BIOS parameter block of a FAT12 floppy, then the extended one.
bpb:
    .word SECTOR_BYTES
    .byte CLUSTER_SECTORS
    .word __reserved_sectors        # the boot sector and the program
    .byte FAT_COUNT
    .word ROOT_DIRECTORY_ENTRIES
    .word DISK_SECTORS
    .byte FLOPPY_MEDIA
    .word __fat_sectors
    .word FLOPPY_SECTORS_PER_TRACK
    .word FLOPPY_HEADS
    .long 0                         # hidden sectors before the volume
    .long 0                         # sectors, when over 65,535
    .byte 0                         # drive number, as a floppy
    .byte 0
    .byte EXTENDED_BPB_SIGNATURE
    .long 0x53544152                # volume serial number
    .ascii "STARFIELD  "            # volume label, 11 characters
    .ascii "FAT12   "
    .space FAT32_BPB_END - (. - boot_start)
boot_code:
    cli
    xor %ax, %ax
    mov %ax, %ss
    mov $0x7C00, %sp
    mov %ax, %ds
    sti
    ljmp $0, $at_known_address
at_known_address:
    cld
    mov %dl, drive
    or %dl, %dl                 # bit 7: a hard disk
    jns load
    mov $DISK_EXTENSIONS_CHECK, %ah
    mov $EXTENSIONS_ASKED, %bx
    int $0x13
    jc by_chs
    cmp $EXTENSIONS_PRESENT, %bx
    jne by_chs
    test $EXTENSIONS_PACKET_ACCESS, %cl
    jz by_chs
    incb by_packets
    jmp load
by_chs:
    # CL bits 0-5: sectors per track; DH: the last head. ES:DI may change.
    # A BIOS that reports none leaves the floppy's geometry to be tried.
    mov $DISK_GEOMETRY, %ah
    mov drive, %dl
    int $0x13
    jc load
    and $CHS_SECTOR_BITS, %cx
    jz load
    mov %cx, sectors_per_track
    mov %dh, %al
    xor %ah, %ah
    inc %ax
    mov %ax, heads
load:
    mov $PROGRAM_SEGMENT, %ax
    mov %ax, %es
    mov $0x100, %bx
read_chunk:
    mov $READ_TRIES, %di
try_read:
    cmpb $0, by_packets
    je read_by_chs
    # The whole program in one read (at most 127 sectors, see disk.ld). A
    # failed read may leave the sectors it did read in the packet's count.
    movw $__program_sectors, chunk_sectors
    mov $packet, %si
    mov drive, %dl
    mov $DISK_PACKET_READ, %ah
    jmp read
read_by_chs:
    # Up to the end of the track or of the program, whichever comes first;
    # byte arithmetic, as the program has fewer than 128 sectors.
    mov sector_number, %ax
    divb sectors_per_track      # AL = track, AH = sector on it (from 0)
    mov sectors_per_track, %cl
    sub %ah, %cl
    cmp sectors_left, %cl
    jbe 1f
    mov sectors_left, %cl
1:  mov %cl, chunk_sectors
    mov %ah, %cl
    inc %cx                     # CL = sector (from 1)
    cbw
    xor %dx, %dx
    divw heads                  # AX = cylinder, DL = head
    mov %dl, %dh                # and under 128 sectors in, no cylinder
    mov %al, %ch                # needs the bits 8-9 in CL
    mov drive, %dl
    mov chunk_sectors, %al
    mov $DISK_READ, %ah
read:
    int $0x13
    jnc read_ok
    dec %di
    jz read_failed
    mov $DISK_RESET, %ah        # reset the drive, then try again
    mov drive, %dl
    int $0x13
    jmp try_read
read_ok:
    mov chunk_sectors, %ax
    add %ax, %ax                # 512 bytes a sector: BX += AX * 2 * 256,
    add %al, %bh                # as AX is at most 127
    shr $1, %ax
    add %ax, sector_number
    sub %ax, sectors_left
    jnz read_chunk
    cmpw $LOADED_END_MARK, %es:__loaded_end_mark
    jne read_failed

    mov %es, %ax
    cli
    mov %ax, %ss
    mov $0xFFFE, %sp
    sti
    mov %ax, %ds
    ljmp $PROGRAM_SEGMENT, $0x100

read_failed:
    mov $read_error, %si
    mov $0x0007, %bx        # page 0, grey on black where the mode uses it
print:
    lodsb
    test %al, %al
    jz halt
    mov $0x0E, %ah
    int $0x10
    jmp print
halt:
    sti
    hlt
    jmp halt

read_error:
    .asciz "Disk read error: the demo cannot be loaded. Remove the disk and restart.\r\n"
drive:
    .byte 0
by_packets:
    .byte 0
sector_number:
    .word 1
sectors_left:
    .word __program_sectors
# The floppy's geometry, or the one the BIOS reports for a hard disk.
sectors_per_track:
    .word FLOPPY_SECTORS_PER_TRACK
heads:
    .word FLOPPY_HEADS
# The packet interface's disk address packet: chunk_sectors sectors to
# PROGRAM_SEGMENT:0100 from sector 1. Reads by cylinder, head and sector
# keep their count in chunk_sectors too.
packet:
    .byte 16, 0
chunk_sectors:
    .word 0
    .word 0x100, PROGRAM_SEGMENT
    .long 1, 0

# Windows writes a disk's signature at 1B8h; the code ends before it.
    .globl __boot_code_end
__boot_code_end:
    .org PARTITION_TABLE
partition_table:
    .byte PARTITION_ACTIVE
    .byte 0, 1, 0                   # head 0, sector 1, cylinder 0
    .byte PARTITION_FAT12
    .byte FLOPPY_HEADS - 1
    .byte FLOPPY_SECTORS_PER_TRACK | (LAST_CYLINDER >> 8) << 6
    .byte LAST_CYLINDER & 0xFF
    .long 0                         # first sector
    .long DISK_SECTORS
    .space 3 * 16
    .byte 0x55, 0xAA
