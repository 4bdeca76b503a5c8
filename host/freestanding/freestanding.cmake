# What the DOS programs (host/dos) and the OS/2 programs (host/os2) build alike, each with its own
# compiler flags for its processor mode: the freestanding C library and C++ run time, the report
# block and directory prefix of driver/, the rules for names and text, and the CRC engine's core,
# from the lists of cmake/sources.cmake. The checkers add driver/'s run sequence, FENSUMT its own
# run. ROOT is the tree's root.
include(${ROOT}/cmake/sources.cmake)
set(FREESTANDING_SOURCES
  ${ROOT}/host/freestanding/libc.cpp
  ${ROOT}/host/freestanding/runtime.cpp
  ${ROOT}/host/freestanding/sys.cpp
  ${DRIVER_SOURCES}
  ${CONSOLE_SOURCES}
  ${HOST_SOURCES}
  ${TEXT_SOURCES}
  ${CRC_CORE_SOURCES})
# For a 386. -fno-builtin and -fno-tree-loop-distribute-patterns: the C functions are
# host/freestanding's own, and their loops must not become calls to themselves; no exceptions,
# RTTI, unwind tables or stack protector to carry; no position-independent code.
set(FREESTANDING_OPTIONS
  -march=i386 -fno-builtin -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-pic -fno-pie
  -fno-stack-protector -fcf-protection=none -fno-asynchronous-unwind-tables -fno-unwind-tables
  -fno-tree-loop-distribute-patterns -ffunction-sections -fdata-sections
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wmissing-declarations>)
