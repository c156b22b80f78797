# Makes the wine prefix of the tests (once; later runs find it) with drive Q: mapped to a build-tree folder.
# Usage: cmake -DWINE=... -DWINESERVER=... -DPREFIX=... -DDRIVE_FOLDER=... -DDRIVE_LETTER=q -P wine_prefix.cmake
if(NOT WINE OR NOT WINESERVER)
  message(FATAL_ERROR "No wine loader or wine server was found when the build was configured")
endif()
if(NOT EXISTS ${PREFIX}/system.reg)
  # Wine's server and services inherit the output of the program that starts them: a file, not the
  # pipe that ctest waits on.
  execute_process(COMMAND ${WINE} wineboot --init RESULT_VARIABLE result TIMEOUT 150
                  OUTPUT_FILE ${PREFIX}.log ERROR_FILE ${PREFIX}.log)
  if(NOT result EQUAL 0)
    file(READ ${PREFIX}.log log)
    message(FATAL_ERROR "wineboot --init failed (${result}):\n${log}")
  endif()
endif()
file(MAKE_DIRECTORY ${DRIVE_FOLDER})
if(NOT EXISTS ${PREFIX}/dosdevices/${DRIVE_LETTER}:)
  file(CREATE_LINK ${DRIVE_FOLDER} ${PREFIX}/dosdevices/${DRIVE_LETTER}: SYMBOLIC)
  # Wine learns its drives when its server starts: the running one must end first.
  execute_process(COMMAND ${WINESERVER} -w TIMEOUT 60)
endif()
