# fensum's passes: the host fensum, FENSUM.EXE and the test of control_program/native's services.
folder_sources(FENSUM_SOURCES pattern_pass.cpp)
