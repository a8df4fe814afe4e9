# BRKTSR: stays resident and, about a second later, raises a Ctrl-Break from
# the timer interrupt the way the keyboard BIOS does: empty the keyboard
# buffer, call interrupt 1Bh, store a zero keystroke. Once only.
    .code16
    .section .start, "ax"
    .globl _start
_start:
    jmp install

ticks_left: .word 20
old_timer:  .long 0

timer_handler:
    pushfw
    lcallw *%cs:old_timer
    cmpw $0, %cs:ticks_left
    je 1f
    decw %cs:ticks_left
    jnz 1f
    pushw %ax
    pushw %cx
    pushw %ds
    movw $0x40, %ax
    movw %ax, %ds
    movw 0x1A, %ax          # keyboard buffer head ...
    movw %ax, 0x1C          # ... becomes its tail: empty
    int $0x1B
    movw $0x0500, %ax       # store keystroke 0000h
    xorw %cx, %cx
    int $0x16
    popw %ds
    popw %cx
    popw %ax
1:  iretw
resident_end:

install:
    movw $0x3508, %ax       # the timer's vector ...
    int $0x21
    movw %bx, old_timer
    movw %es, old_timer+2
    movw $0x2508, %ax       # ... now passes through us
    movw $timer_handler, %dx
    int $0x21
    movw $((resident_end - _start + 0x100 + 15) / 16), %dx   # PSP included
    movw $0x3100, %ax       # terminate and stay resident
    int $0x21
