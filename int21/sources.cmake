# The find record: every build of fensumd.
folder_sources(INT21_SOURCES find_record.cpp)
# The DOS services through interrupt 21h: FENSUMD.COM.
folder_sources(INT21_COM_SOURCES native/services.cpp)
