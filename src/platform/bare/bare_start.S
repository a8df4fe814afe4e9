# Start-up code of the program on a bare PC: boot.S loads it at offset 100h
# of its segment, with CS, DS, ES and SS all on it and SP at the top, as DOS
# does a .COM, but with no PSP below it and nothing to return to.
#
# The program is 32-bit code run in real mode, so it needs a 386. Everything
# up to cpu_checked is plain 8086 code, so that an older CPU gets a message
# rather than a crash.
#include "platform/pc/machine_checks.inc"

# The keyboard BIOS (INT 16h): is a key waiting (ZF clear if so), and take it.
    .equ KEYBOARD_CHECK, 0x01
    .equ KEYBOARD_READ, 0x00

    .code16
    .section .start, "ax"
    .globl _start
_start:
    cld
    # Keys typed before the demo ran wait in the BIOS's keyboard buffer: the
    # Enter that picked this disk in a boot menu, keys pressed while the
    # disk was read. Only a key typed while the demo runs ends it.
flush_keys:
    mov $KEYBOARD_CHECK, %ah
    int $0x16
    jz keys_flushed
    mov $KEYBOARD_READ, %ah
    int $0x16
    jmp flush_keys
keys_flushed:
    check_386 not_386
    check_vga cpu_checked
    mov $needs_vga, %si
    jmp refuse
not_386:
    mov $needs_386, %si
# One line (DS:SI, NUL-terminated) on the text screen through the video
# BIOS's teletype, then halt with interrupts on (Ctrl+Alt+Del restarts).
refuse:
    mov $0x0007, %bx
refuse_print:
    lodsb
    test %al, %al
    jz refuse_halt
    mov $0x0E, %ah
    push %bp
    int $0x10
    pop %bp
    jmp refuse_print
refuse_halt:
    sti
    hlt
    jmp refuse_halt

    .section .rodata
needs_386:
    .asciz "Needs a 386 or later\r\n"
needs_vga:
    .asciz "Needs a VGA\r\n"

    .section .start, "ax"
    .globl cpu_checked
cpu_checked:
    .code16gcc
    # boot.S does not load the uninitialised data.
    enter_program
    # program_entry does not return; should it, halt.
1:  sti
    hlt
    jmp 1b
