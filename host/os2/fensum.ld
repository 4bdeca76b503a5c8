/* FENSUM.EXE before the LX writer: three segments, each an object of the LX file at the base OS/2
   gives a program's first object and at 64 KiB boundaries after it. Code and constants, then the
   data with the zero-filled data, then the stack. The relocations are kept (ld -q) for the
   writer's fixups. */
ENTRY(_start)
PHDRS {
  code PT_LOAD FLAGS(5);
  data PT_LOAD FLAGS(6);
  stack PT_LOAD FLAGS(6);
}
SECTIONS {
  . = 0x10000;
  .text : { *(.text .text.*) } :code
  .rodata : { *(.rodata .rodata.*) } :code
  . = ALIGN(0x10000);
  .data : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array))
    __init_array_end = .;
    *(.data .data.*)
  } :data
  .bss (NOLOAD) : { *(.bss .bss.*) *(COMMON) } :data
  . = ALIGN(0x10000);
  /* Four times what a run of the DOS program was seen to use would do; a 32-bit OS/2 program
     commonly has 64 KiB. */
  .stack (NOLOAD) : { . += 0x10000; __stack_top = .; } :stack
  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.gnu.hash) *(.dynsym) *(.dynstr) }
}
