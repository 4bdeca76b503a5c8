# IBM Z Linux (g++-s390x-linux-gnu), a big-endian processor; tests run under qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(FENSUM_CROSS_TRIPLE s390x-linux-gnu)
set(FENSUM_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
