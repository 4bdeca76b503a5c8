# UTF-8, how names and lines are shown, the order of names: every build.
folder_sources(TEXT_SOURCES utf8.cpp shown.cpp names.cpp)
