/* FENSUMD.COM and FENSUMT.COM: each one flat image loaded at offset 100h of its segment, the start-up first (linked as
   ELF, from which the image is copied out). The zero-filled data follows the image in memory and
   is cleared by the start-up; heap and stack take the rest of the segment. */
ENTRY(_start)
/* The stack's share of the segment: about three times the most a run was seen to use (1.4 KiB,
   with 63 words or a path of 64 characters). A test build reserves more, to leave no room for the
   read buffer. */
PROVIDE(__stack_size = 0x1000);
SECTIONS {
  . = 0x100;
  .text : { *(.start) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array))
    __init_array_end = .;
    *(.data .data.*)
  }
  .bss (NOLOAD) : ALIGN(4) {
    __bss_start = .;
    *(.bss .bss.*) *(COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.gnu.hash) *(.dynsym) *(.dynstr) }
}
/* Beside the stack (of 4 KiB at the most: the test builds that keep more are meant not to fit) and
   the read buffer, the least heap a program needs: FENSUMD's 4 KiB, where the 63
   words of a full command tail, their copy for the searches and a run's names and paths take up to
   about 3.4 KiB; FENSUMT's own (host/dos/CMakeLists.txt). */
PROVIDE(__heap_least = 0x1000);
ASSERT(__bss_end + MIN(__stack_size, 0x1000) + 32767 + __heap_least <= 0x10000, "The program does not leave room for its read buffer and its words")
