# 64-bit ARM Linux (g++-aarch64-linux-gnu); tests run under qemu-aarch64, whose default processor
# has PMULL and SHA3 (QEMU_CPU=cortex-a53 gives one without SHA3).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(FENSUM_CROSS_TRIPLE aarch64-linux-gnu)
set(FENSUM_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
