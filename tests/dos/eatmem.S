# EATMEM: leaves only 32 KiB of conventional memory free, as resident
# programs can, by staying resident with all the rest. Run again, it finds
# itself through interrupt vector 66h (a user vector, marked) and gives the
# memory back.
    .code16
    .section .start, "ax"
    .globl _start
_start:
    mov $0x3566, %ax         # vector 66h: our mark and PSP when resident
    int $0x21
    cmp $MARK, %bx
    je release

    mov %ds:0x2C, %es        # the environment is not needed while resident
    mov $0x49, %ah
    int $0x21
    mov $0x2566, %ax         # DS:DX: this PSP, marked
    mov $MARK, %dx
    int $0x21
    mov %ds:2, %dx           # keep all we were given but 32 KiB
    mov %cs, %ax
    sub %ax, %dx
    sub $0x800, %dx
    mov $0x3100, %ax
    int $0x21

release:
    mov $0x49, %ah           # ES is the resident copy's PSP
    int $0x21
    xor %dx, %dx
    mov %dx, %ds
    mov $0x2566, %ax
    int $0x21
    mov $0x4C00, %ax
    int $0x21

    .set MARK, 0x4D45
