# FENSUM.EXE for OS/2: Debian's i686 cross compiler emitting flat 32-bit code, with no C or C++
# library linked (host/freestanding supplies the pieces the program uses); the compiler is the one
# that builds FENSUMD.COM.
include(${CMAKE_CURRENT_LIST_DIR}/dos-i686.cmake)
