# Install rules and the Debian package.
include(GNUInstallDirs)

set(FENSUM_MAINTAINER "The fensum developers <fensum@fensum.invalid>"
    CACHE STRING "Maintainer field of the Debian package: name and address")

# What the package installs beside the programs, made in the build tree: manual pages and the
# changelog compressed as Debian keeps them (gzip -n: no name or time inside, so two builds give
# the same bytes), and the README as a user reads it once installed: the part above its marker line,
# with its links to the notes for users (usage, reliability) installed beside it.
set(fensum_doc_dir ${PROJECT_BINARY_DIR}/doc)
set(fensum_gzipped)
foreach(source man/fensum.1 man/fensumd.1 man/fensum-compare.1 man/fensum-tree.1 cmake/debian/changelog)
  get_filename_component(name ${source} NAME)
  set(target ${fensum_doc_dir}/${name}.gz)
  add_custom_command(OUTPUT ${target}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${fensum_doc_dir}
                     COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/${source} > ${target}
                     DEPENDS ${PROJECT_SOURCE_DIR}/${source} VERBATIM)
  list(APPEND fensum_gzipped ${target})
endforeach()
add_custom_command(OUTPUT ${fensum_doc_dir}/README.md
                   COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/README.md -DOUT=${fensum_doc_dir}/README.md
                           -P ${PROJECT_SOURCE_DIR}/cmake/installed_readme.cmake
                   DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/installed_readme.cmake VERBATIM)
add_custom_target(fensum_docs ALL DEPENDS ${fensum_gzipped} ${fensum_doc_dir}/README.md)

install(TARGETS fensum fensumd fensum-compare fensum-tree RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${fensum_doc_dir}/fensum.1.gz ${fensum_doc_dir}/fensumd.1.gz ${fensum_doc_dir}/fensum-compare.1.gz
              ${fensum_doc_dir}/fensum-tree.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${fensum_doc_dir}/README.md docs/usage.md docs/reliability.md docs/dos-and-os2.md docs/many-machines.md cmake/debian/copyright
              ${fensum_doc_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME fensum)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The fensum developers")
set(CPACK_PACKAGE_CONTACT "${FENSUM_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "report the size, stamp and CRC-16/CRC-32 of files, to check copies")
# CPack puts one blank in front of every line after the first, as a Debian description has it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "fensum and fensumd print, for every file that a command line names (with
the wildcards * and ?), its path, the bytes read, its size and last-write
stamp, and its CRC-16/ARC and CRC-32/ISO-HDLC. fensumd shows DOS 8.3 names.
fensum-tree reports every file of whole trees in the same format. Run them
on both sides of a copy or a transfer and give the two reports to
fensum-compare, which lists what differs: files whose contents or stamps
differ, files on one side only, renamed files and unreadable ones.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# Dependencies are what dpkg-shlibdeps finds the programs linked against: libc and libstdc++.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Every time stamp inside the package is SOURCE_DATE_EPOCH: the caller's, else the time of the commit
# built, so that two builds of one commit give the same package byte for byte.
set(fensum_source_date "$ENV{SOURCE_DATE_EPOCH}")
if(fensum_source_date STREQUAL "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE fensum_source_date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
set(FENSUM_SOURCE_DATE_EPOCH "${fensum_source_date}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/cpack_options.cmake.in ${PROJECT_BINARY_DIR}/cpack_options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_options.cmake)
if(WIN32)
  set(CPACK_GENERATOR ZIP)  # fensum.exe, fensumd.exe, fensum-compare.exe and fensum-tree.exe with the pages, for unpacking anywhere
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
include(CPack)

# The programs need libc and libstdc++ at run time and nothing else: libgcc's few routines are linked in.
foreach(program fensum fensumd fensum-compare fensum-tree)
  target_link_options(${program} PRIVATE -static-libgcc)
endforeach()
