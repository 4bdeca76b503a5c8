# The find record: every build of fensumd.
folder_sources(DOSAPI_SOURCES find_record.cpp)
# The DOS services through interrupt 21h: FENSUMD.COM.
folder_sources(DOSAPI_COM_SOURCES arch/dos/services.cpp)
