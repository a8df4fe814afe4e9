# The boot sector: the BIOS loads it at 0000:7C00 and jumps to it with the
# boot drive in DL (00h for the first floppy, 80h for the first hard disk or
# a USB stick). It reads the program (__program_sectors sectors from sector
# 1, see disk.ld) to PROGRAM_SEGMENT:0100 and starts it there as DOS starts
# a .COM: CS, DS, ES and SS on its segment, SP at the top.
#
# A floppy is read by cylinder, head and sector for a 1.44 MB geometry; a
# hard disk through the BIOS's LBA extension (42h), since its geometry is
# whatever the BIOS made up for the image. A failed read is tried three
# times (a floppy's motor may still be spinning up); then, as when the
# program's last word is not the mark disk.ld puts there, a message on the
# screen, and the machine halts. Plain 8086 code, so that on an older CPU
# the program's own start-up code can say it needs a 386.
    .code16

# Offset 100h of this segment is linear 10000h: the sectors are read to a
# 64 KiB boundary, so that no read crosses one (the floppy's DMA cannot).
    .equ PROGRAM_SEGMENT, 0x0FF0
    .equ FLOPPY_SECTORS_PER_TRACK, 18
    .equ READ_TRIES, 3

    .section .boot, "awx"
    .globl boot_start
boot_start:
    jmp boot_code
    nop
    # Where a floppy's BIOS parameter block would be: some BIOSes write a
    # geometry there when they boot a USB stick as a floppy, so no code is.
    .space 0x3E - 3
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
    mov $PROGRAM_SEGMENT, %ax
    mov %ax, %es
    mov $0x100, %bx
    mov $__program_sectors, %di
read_sector:
    movb $READ_TRIES, tries
try_read:
    mov drive, %dl
    test $0x80, %dl
    jnz read_by_lba
    mov sector_number, %ax
    mov $FLOPPY_SECTORS_PER_TRACK, %cl
    div %cl                 # AL = track, AH = sector on it (from 0)
    mov %ah, %cl
    inc %cl                 # CL = sector (from 1)
    xor %dh, %dh
    shr $1, %al             # two heads: AL = cylinder, carry = head
    adc $0, %dh
    mov %al, %ch
    mov $0x0201, %ax        # read one sector to ES:BX
    int $0x13
    jmp read_done
read_by_lba:
    mov sector_number, %ax
    mov %ax, packet_sector
    mov %bx, packet_offset
    mov %es, packet_segment
    mov $packet, %si
    mov $0x42, %ah
    int $0x13
read_done:
    jnc read_ok
    decb tries
    jz read_failed
    xor %ah, %ah            # reset the drive, then try again
    mov drive, %dl
    int $0x13
    jmp try_read
read_ok:
    add $512, %bx
    incw sector_number
    dec %di
    jnz read_sector
    cmpw $LOADED_END_MARK, %es:__loaded_end_mark
    jne read_failed

    mov $PROGRAM_SEGMENT, %ax
    cli
    mov %ax, %ss
    mov $0xFFFE, %sp
    sti
    mov %ax, %ds
    mov %ax, %es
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
tries:
    .byte 0
sector_number:
    .word 1
# The LBA extension's disk address packet: one sector to packet_segment:
# packet_offset from packet_sector.
packet:
    .byte 16, 0
    .word 1
packet_offset:
    .word 0
packet_segment:
    .word 0
packet_sector:
    .word 0, 0, 0, 0
