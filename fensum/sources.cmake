# fensum's passes: the host fensum, FENSUM.EXE and the test of os2/arch/os2's services.
folder_sources(FENSUM_SOURCES specification_pass.cpp)
