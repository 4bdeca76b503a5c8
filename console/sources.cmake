# The output stream: every build.
folder_sources(CONSOLE_SOURCES output.cpp)
