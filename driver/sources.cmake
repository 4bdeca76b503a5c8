# The report block and the directory prefix: every build.
folder_sources(DRIVER_SOURCES report_block.cpp directory_prefix.cpp)
# The run sequence, compiled into each program over that program's passes.
folder_sources(DRIVER_RUN_SEQUENCE_SOURCES main.cpp)
