# Tests of the Windows cross build run under wine (the build's CMAKE_CROSSCOMPILING_EMULATOR), headless,
# all in one wine prefix inside the build tree, which a setup test makes before any other runs.
set(QOR_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
# A wine drive whose root is a folder of the build tree, for the tests of an executable in a drive root.
set(QOR_TEST_DRIVE_FOLDER ${CMAKE_BINARY_DIR}/wine-drive-q)
set(QOR_WINE_ENVIRONMENT
    "WINEPREFIX=${QOR_WINEPREFIX}"
    "WINEDEBUG=-all"
    "WINEDLLOVERRIDES=mscoree,mshtml="  # no offer to install Mono or Gecko
    "DISPLAY="
    "WAYLAND_DISPLAY="
    "QOR_TEST_DRIVE=Q:")

find_program(QOR_WINESERVER NAMES wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(QOR_WINESERVER NAMES wineserver)
add_test(NAME wine_prefix
         COMMAND ${CMAKE_COMMAND} -DWINE=${CMAKE_CROSSCOMPILING_EMULATOR} -DWINESERVER=${QOR_WINESERVER}
                 -DPREFIX=${QOR_WINEPREFIX}
                 -DDRIVE_FOLDER=${QOR_TEST_DRIVE_FOLDER} -DDRIVE_LETTER=q
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/wine_prefix.cmake)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix ENVIRONMENT "${QOR_WINE_ENVIRONMENT}"
                     LABELS "unit" TIMEOUT 180)

# A Unix path as the Windows program sees it: below drive Z:, wine's view of "/".
function(qor_wine_path out path)
  string(REPLACE "/" "\\" windows "${path}")
  set(${out} "Z:${windows}" PARENT_SCOPE)
endfunction()

# The DLLs that the programs load: those of the prefixes and the compiler's runtime (WINEPATH is the
# program's PATH), and Qt's platform plugins. Wine hands no QT_* variable on; WINEQT_* arrive as QT_*.
set(wine_dll_folders)
foreach(prefix IN LISTS QOR_WINDOWS_PREFIXES)
  qor_wine_path(folder ${prefix}/bin)
  list(APPEND wine_dll_folders ${folder})
endforeach()
foreach(runtime_dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime_dll}
                  OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${runtime_path}")
    get_filename_component(runtime_folder ${runtime_path} DIRECTORY)
    qor_wine_path(folder ${runtime_folder})
    list(APPEND wine_dll_folders ${folder})
  endif()
endforeach()
list(REMOVE_DUPLICATES wine_dll_folders)
list(JOIN wine_dll_folders "\\;" wine_path)
list(APPEND QOR_WINE_ENVIRONMENT "WINEPATH=${wine_path}")
if(TARGET Qt5::Core)
  get_target_property(qt_core_dll Qt5::Core IMPORTED_LOCATION_RELEASE)
  get_filename_component(qt_prefix ${qt_core_dll} DIRECTORY)
  get_filename_component(qt_prefix ${qt_prefix} DIRECTORY)
  qor_wine_path(qt_plugins ${qt_prefix}/plugins)
  list(APPEND QOR_WINE_ENVIRONMENT "WINEQT_QPA_PLATFORM=offscreen" "WINEQT_PLUGIN_PATH=${qt_plugins}")
endif()

# Under wine, a test program cannot start the sample server, a Linux program: CTest starts one for
# each network test before it and stops it after, and the test finds it by QOR_SAMPLE_SERVER_FOLDER.
# With the label connect_proxy, the loopback CONNECT proxy runs in front of it.
function(qor_wine_sample_server test labels)
  set(folder ${CMAKE_BINARY_DIR}/sample-servers/${test})
  set(fixture_script ${CMAKE_CURRENT_SOURCE_DIR}/server/server_fixture.py)
  set(options)
  if("connect_proxy" IN_LIST labels)
    set(options --connect-proxy)
  endif()
  add_test(NAME ${test}_server_start
           COMMAND ${Python3_EXECUTABLE} ${fixture_script} start --folder ${folder} ${options})
  add_test(NAME ${test}_server_stop COMMAND ${Python3_EXECUTABLE} ${fixture_script} stop --folder ${folder})
  set_tests_properties(${test}_server_start PROPERTIES FIXTURES_SETUP ${test}_server LABELS network TIMEOUT 60)
  set_tests_properties(${test}_server_stop PROPERTIES FIXTURES_CLEANUP ${test}_server LABELS network TIMEOUT 60)
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED ${test}_server)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "QOR_SAMPLE_SERVER_FOLDER=${folder}")
endfunction()

# A test program run by the emulator, in the tests' wine prefix, with the DLLs and plugins it needs.
function(qor_run_under_wine test labels)
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "${QOR_WINE_ENVIRONMENT};QTEST_FUNCTION_TIMEOUT=60000"
                       FIXTURES_REQUIRED wine_prefix TIMEOUT 120)
  if("network" IN_LIST labels)
    qor_wine_sample_server(${test} "${labels}")
  endif()
endfunction()
