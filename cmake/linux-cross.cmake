# Cross build for another Linux processor with Debian's cross compilers; test programs run under
# qemu-user. Included by the per-target files, which set FENSUM_CROSS_TRIPLE, FENSUM_QEMU and
# CMAKE_SYSTEM_PROCESSOR.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${FENSUM_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${FENSUM_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${FENSUM_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(FENSUM_QEMU_PROGRAM ${FENSUM_QEMU})
if(FENSUM_TESTS AND NOT FENSUM_QEMU_PROGRAM)
  message(FATAL_ERROR "The tests of this build run under ${FENSUM_QEMU}, which is missing (apt-get install qemu-user)")
endif()

if(FENSUM_TARGET_PACKAGES)
  # Debian's libraries for the target unpacked under this root (cmake/target-packages.sh), for the
  # benchmark: Google Benchmark comes as a shared library only, so this build links dynamically and
  # qemu runs it with the compiler's sysroot as its library root.
  list(APPEND CMAKE_FIND_ROOT_PATH ${FENSUM_TARGET_PACKAGES})
  set(CMAKE_LIBRARY_ARCHITECTURE ${FENSUM_CROSS_TRIPLE})
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FENSUM_QEMU_PROGRAM} -L /usr/${FENSUM_CROSS_TRIPLE} -E
                                    LD_LIBRARY_PATH=${FENSUM_TARGET_PACKAGES}/usr/lib/${FENSUM_CROSS_TRIPLE})
else()
  # Linked statically, the programs run on any machine of their processor, and qemu needs no library
  # root: with one (-L, QEMU_LD_PREFIX) it would show the programs that root in place of "/".
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FENSUM_QEMU_PROGRAM})
endif()
