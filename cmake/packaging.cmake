# Install rules and the Debian package.
include(GNUInstallDirs)

install(TARGETS fensum fensumd fensum-compare RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES man/fensum.1 man/fensumd.1 man/fensum-compare.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME fensum)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "fensum developers")
set(CPACK_PACKAGE_CONTACT "fensum developers <fensum@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "report the size, stamp and CRC-16/CRC-32 of files, to check copies")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "fensum and fensumd print, for every file that a command line names (with\n\
 the wildcards * and ?), its path, the bytes read, its size and last-write\n\
 stamp, and its CRC-16/ARC and CRC-32/ISO-HDLC. Run them on both sides of a\n\
 copy or a transfer and compare the lines. fensumd shows DOS 8.3 names.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies are what dpkg-shlibdeps finds the programs linked against: libc and libstdc++.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)  # fensum.exe and fensumd.exe with the pages, for unpacking anywhere
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
include(CPack)

# The programs need libc and libstdc++ at run time and nothing else: libgcc's few routines are linked in.
foreach(program fensum fensumd fensum-compare)
  target_link_options(${program} PRIVATE -static-libgcc)
endforeach()
