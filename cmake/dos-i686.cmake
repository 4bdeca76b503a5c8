# FENSUMD.COM for DOS: Debian's i686 cross compiler emitting 16-bit real-mode code (-m16, which
# needs a 386), with no C or C++ library linked; host/dos supplies the pieces the program uses.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_ASM_COMPILER i686-linux-gnu-g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
