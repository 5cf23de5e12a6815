# Runs ciarlino-replay on FIXTURE and compares its whole output, and its exit
# status, with ATTESO (first line "# uscita N" when the status is not 0; for a
# failing fixture the rest is what stderr must contain).
execute_process(COMMAND ${PROGRAMMA} ${FIXTURE}
  OUTPUT_VARIABLE uscita ERROR_VARIABLE errori RESULT_VARIABLE stato)
file(READ ${ATTESO} atteso)
if(atteso MATCHES "^# uscita ([0-9]+)\n(.*)\n$")
  if(NOT stato EQUAL CMAKE_MATCH_1)
    message(FATAL_ERROR "uscita ${stato}, attesa ${CMAKE_MATCH_1}\n${errori}")
  endif()
  string(FIND "${errori}" "${CMAKE_MATCH_2}" dove)
  if(dove EQUAL -1 OR NOT uscita STREQUAL "")
    message(FATAL_ERROR "stderr senza \"${CMAKE_MATCH_2}\":\n${errori}")
  endif()
  return()
endif()
if(NOT stato EQUAL 0)
  message(FATAL_ERROR "uscita ${stato}\n${errori}")
endif()
if(NOT uscita STREQUAL atteso)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/ottenuto.txt "${uscita}")
  message(FATAL_ERROR "output diverso da ${ATTESO}:\n${uscita}")
endif()
