# The sources compiled from outside their own folder, each named once in its folder's sources.cmake:
# the host build (the top CMakeLists.txt) and the freestanding builds of FENSUMD.COM and FENSUM.EXE
# (host/freestanding/freestanding.cmake) include this file and build from the same lists. A folder's
# other files are named only in its CMakeLists.txt.

# Sets the list `name` to the files named, in the folder of the sources.cmake that calls it.
function(folder_sources name)
  list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_LIST_DIR}/ OUTPUT_VARIABLE files)
  set(${name} ${files} PARENT_SCOPE)
endfunction()

get_filename_component(sources_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
foreach(folder crc text host console driver fensum fensumt control_program dos int21)
  include(${sources_root}/${folder}/sources.cmake)
endforeach()
unset(sources_root)
