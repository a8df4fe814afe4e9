# Start-up code of a flat .COM: DOS loads the file at offset 100h with CS,
# DS, ES and SS all on the program's segment and SP near the segment's top.
#
# The program is 32-bit code run in real mode, so it needs a 386. Everything
# up to cpu_checked is plain 8086 code (no operand- or address-size prefix,
# no instruction newer than the 8086), so that an older CPU gets a message
# rather than a crash; a test disassembles it to hold that.
    .code16
    .section .start, "ax"
    .globl _start
_start:
    cld
    # FLAGS bits 12..15: an 8086 always has them set; a 286 in real mode
    # always clear; a 386 can set bits 12..14 (IOPL and NT) as it likes.
    # The flags as DOS left them (interrupts on) come back afterwards.
    pushf
    pushf
    pop %ax
    and $0x0FFF, %ax
    push %ax
    popf
    pushf
    pop %ax
    and $0xF000, %ax
    cmp $0xF000, %ax
    je not_386
    or $0xF000, %ax
    push %ax
    popf
    pushf
    pop %ax
    popf
    test $0xF000, %ax
    jz not_386

    # DOS gives a .COM the largest free block and notes in the PSP (offset
    # 2) the segment just past it. The stack starts at the top of our 64 KiB
    # segment, so all of it must be ours: after resident programs it may not
    # be, and then nothing may be written, the screen and vectors included.
    mov 2, %ax
    mov %cs, %dx
    sub %dx, %ax
    cmp $0x1000, %ax
    jb not_enough_memory
#ifdef START_WITHOUT_VGA_CHECK
    # The test helpers that look at a machine before and after the demo run
    # on any display.
    jmp cpu_checked
#else
    # A VGA (or an MCGA, which has mode 13h and the DAC too), as the video
    # BIOS's display combination (service 1Ah) names it: on an EGA, a CGA or
    # a Hercules card, mode 13h would draw into memory that nothing shows.
    # Some BIOSes change BP in video services.
    push %bp
    mov $0x1A00, %ax
    int $0x10
    pop %bp
    cmp $0x1A, %al
    jne not_vga
    cmp $0x07, %bl      # VGA, monochrome display
    je cpu_checked
    cmp $0x08, %bl      # VGA, colour display
    je cpu_checked
    cmp $0x0B, %bl      # MCGA, monochrome display
    je cpu_checked
    cmp $0x0C, %bl      # MCGA, colour display
    je cpu_checked
not_vga:
    mov $needs_vga, %dx
    mov $needs_vga_end - needs_vga, %cx
    jmp refuse
#endif

not_386:
    mov $needs_386, %dx
    mov $needs_386_end - needs_386, %cx
    jmp refuse
not_enough_memory:
    mov $needs_memory, %dx
    mov $needs_memory_end - needs_memory, %cx
# One line (DS:DX, CX bytes) on standard error through DOS, then exit 1.
refuse:
    mov $0x4000, %ax
    mov $2, %bx
    int $0x21
    mov $0x4C01, %ax
    int $0x21

    .section .rodata
needs_386:
    .ascii "Needs a 386 or later\r\n"
needs_386_end:
needs_memory:
    .ascii "Not enough memory: 64 KiB needed\r\n"
needs_memory_end:
needs_vga:
    .ascii "Needs a VGA\r\n"
needs_vga_end:

    .section .start, "ax"
    .globl cpu_checked
cpu_checked:
    .code16gcc
    # 32-bit code follows: the top half of ESP must be zero before the
    # first call, or pushes land outside the segment.
    movzwl %sp, %esp
    # Zero the uninitialised data; DOS leaves whatever was in memory.
    movl $__bss_start, %edi
    movl $_end, %ecx
    subl %edi, %ecx
    xorl %eax, %eax
    rep stosb
    calll program_entry
    # program_entry does not return; should it, end the process.
    movw $0x4C00, %ax
    int $0x21
