# The host layer's rules for names (wildcards, 8.3 names): every build.
folder_sources(HOST_SOURCES names.cpp)
