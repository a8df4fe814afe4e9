# Start-up code of a flat .COM: DOS loads the file at offset 100h with CS,
# DS, ES and SS all on the program's segment and SP near the segment's top.
    .code16gcc
    .section .start, "ax"
    .globl _start
_start:
    cld
    # 32-bit code follows: the top half of ESP must be zero before the
    # first call, or pushes land outside the segment.
    movzwl %sp, %esp
    # Zero the uninitialised data; DOS leaves whatever was in memory.
    movl $__bss_start, %edi
    movl $_end, %ecx
    subl %edi, %ecx
    xorl %eax, %eax
    rep stosb
    # FS stays on the mode-13h window for the whole run.
    movw $0xA000, %ax
    movw %ax, %fs
    calll program_entry
    # program_entry does not return; should it, end the process.
    movw $0x4C00, %ax
    int $0x21
