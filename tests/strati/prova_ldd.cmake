# PROGRAMMA must not be linked against libsystemd or libspeechd.
execute_process(COMMAND ldd ${PROGRAMMA} OUTPUT_VARIABLE librerie RESULT_VARIABLE stato)
if(NOT stato EQUAL 0 OR NOT librerie MATCHES "libQt6Core")
  message(FATAL_ERROR "ldd ${PROGRAMMA} gave no library list:\n${librerie}")
endif()
if(librerie MATCHES "libsystemd|libspeechd")
  message(FATAL_ERROR "${PROGRAMMA} links the bus or the voice:\n${librerie}")
endif()
