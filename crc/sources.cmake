# The engine and the byte-wise reference: every build.
folder_sources(CRC_CORE_SOURCES crc_engine.cpp crc_bytewise.cpp)
# The table of kernels and the portable kernel: the hosts and FENSUM.EXE.
folder_sources(CRC_DISPATCH_SOURCES crc_dispatch.cpp crc_portable.cpp)
# FENSUMD.COM's one kernel in place of that table.
folder_sources(CRC_COM_SOURCES arch/dos/crc_dispatch.cpp)
