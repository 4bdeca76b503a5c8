// Start-up of FENSUM.EXE. OS/2 calls the entry point as a procedure: [ESP] the address of a return
// to DosExit, [ESP+4] the module handle, [ESP+8] reserved, [ESP+12] the environment, [ESP+16] the
// command line (the program's name and the command tail, each ended by a NUL). The zero-filled data
// comes zeroed from the loader.
  .text
  .globl _start
_start:
  cld
  movl 16(%esp), %eax
  movl %eax, os2_command_line
  call run_static_constructors
  // main takes the words from host::command_line_words, which reads them from os2_command_line.
  pushl $0
  pushl $0
  call main
  pushl %eax
  call exit

  .section .note.GNU-stack, "", @progbits
