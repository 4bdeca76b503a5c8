/* FENSUMD.COM: one flat image loaded at offset 100h of its segment, the start-up first. The
   zero-filled data follows the image in memory and is cleared by the start-up; heap and stack
   take the rest of the segment. */
OUTPUT_FORMAT(binary)
ENTRY(_start)
/* The stack's share of the segment: four times the most a run was seen to use. A test build
   reserves more, to leave no room for the read buffer. */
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
ASSERT(__bss_end + 0x1000 + 32767 <= 0x10000, "FENSUMD.COM does not leave room for its read buffer")
