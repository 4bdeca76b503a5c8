// Start-up of FENSUMD.COM. DOS loads the program at offset 100h of one segment, which CS, DS, ES and
// SS all hold, with SP at the top of the memory it gave (at most that segment). Until the processor
// is known to be a 386 only 8086 instructions run here.
  .code16
  .section .start, "ax"
  .globl _start
_start:
  // An 8086 keeps flag bits 12-15 set, a 286 in real mode keeps them clear.
  pushf
  popw %bx
  movw %bx, %ax
  andw $0x0FFF, %ax
  pushw %ax
  popf
  pushf
  popw %ax
  andw $0xF000, %ax
  cmpw $0xF000, %ax
  je .Lno386
  movw %bx, %ax
  orw $0x7000, %ax
  pushw %ax
  popf
  pushf
  popw %ax
  pushw %bx
  popf
  testw $0x7000, %ax
  jz .Lno386

  cld
  // SP 0 stands for the top of a whole segment; the code addresses the stack through ESP, whose
  // high half must be 0.
  movzwl %sp, %esp
  testl %esp, %esp
  jnz 1f
  movl $0xFFFE, %esp
1:
  xorl %ebp, %ebp
  // The stack and the heap must fit between the program's end and the top of its memory.
  movl %esp, %eax
  subl $__stack_size, %eax
  jb .Lno_memory
  cmpl $__bss_end, %eax
  jb .Lno_memory
  movw %sp, dos_memory_top
  movw $__bss_start, %di
  movw $__bss_end, %cx
  subw %di, %cx
  xorb %al, %al
  rep stosb

  // main takes the words from host::command_line_words, which reads them from DOS.
  calll run_static_constructors
  pushl $0
  pushl $0
  calll main
  pushl %eax
  calll exit

.Lno386:
  movw $.Lno386_text, %dx
  jmp .Lfail
.Lno_memory:
  movw $.Lno_memory_text, %dx
.Lfail:
  movb $0x09, %ah
  int $0x21
  movw $0x4C01, %ax
  int $0x21

.Lno386_text:
  .ascii "This program needs a 386 or later processor\r\n$"
.Lno_memory_text:
  .ascii "Memory allocation error\r\n$"

  // No executable stack is asked for (the section is discarded from the image).
  .section .note.GNU-stack, "", @progbits
