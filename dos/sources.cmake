# fensumd's passes: the host fensumd and FENSUMD.COM.
folder_sources(DOS_SOURCES pattern_pass.cpp)
