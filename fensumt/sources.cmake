# FENSUMT's run: FENSUMT.COM and FENSUMT.EXE.
folder_sources(FENSUMT_SOURCES main.cpp)
# Its walk over the DOS services through interrupt 21h: FENSUMT.COM.
folder_sources(FENSUMT_DOS_SOURCES dos.cpp)
# Its walk over the Control Program services: FENSUMT.EXE.
folder_sources(FENSUMT_OS2_SOURCES os2.cpp)
