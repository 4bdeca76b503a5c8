# The Control Program services that FENSUM.EXE imports from the system, and their test on the hosts.
folder_sources(OS2_EXE_SOURCES arch/os2/find.cpp arch/os2/file.cpp arch/os2/process.cpp)
