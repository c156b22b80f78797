# Runs a Qt Test program under wine and shows its log: under wine its standard output never arrives,
# so the log goes to a file. Usage: cmake -DWINE=... -DPROGRAM=... -DLOG=... -P wine_qttest.cmake
execute_process(COMMAND ${WINE} ${PROGRAM} -o ${LOG},txt RESULT_VARIABLE result)
if(EXISTS ${LOG})
  file(READ ${LOG} log)
  message("${log}")
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${result}")
endif()
