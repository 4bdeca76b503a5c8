# The Control Program services that FENSUM.EXE imports from the system, and their test on the hosts.
folder_sources(OS2_EXE_SOURCES native/find.cpp native/file.cpp native/process.cpp)
