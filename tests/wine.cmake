# Tests of the Windows cross build run under wine (the build's CMAKE_CROSSCOMPILING_EMULATOR), headless,
# in one wine prefix inside the build tree, which a setup test makes before any other runs. Tests that
# change the Internet Options (label internet_options) have a prefix of their own: its registry would
# send every other test's requests through their proxy.
set(QOR_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(QOR_INTERNET_OPTIONS_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix-internet-options)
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
string(REPLACE "WINEPREFIX=${QOR_WINEPREFIX}" "WINEPREFIX=${QOR_INTERNET_OPTIONS_WINEPREFIX}"
               QOR_INTERNET_OPTIONS_WINE_ENVIRONMENT "${QOR_WINE_ENVIRONMENT}")
# The test NAME makes the prefix once, as the fixture of the same name.
function(qor_wine_prefix_setup name prefix environment)
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -DWINE=${CMAKE_CROSSCOMPILING_EMULATOR} -DWINESERVER=${QOR_WINESERVER}
                   -DPREFIX=${prefix} -DDRIVE_FOLDER=${QOR_TEST_DRIVE_FOLDER} -DDRIVE_LETTER=q
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/wine_prefix.cmake)
  set_tests_properties(${name} PROPERTIES FIXTURES_SETUP ${name} ENVIRONMENT "${environment}" LABELS "unit"
                       TIMEOUT 180)
endfunction()
qor_wine_prefix_setup(wine_prefix ${QOR_WINEPREFIX} "${QOR_WINE_ENVIRONMENT}")
qor_wine_prefix_setup(internet_options_wine_prefix ${QOR_INTERNET_OPTIONS_WINEPREFIX}
                      "${QOR_INTERNET_OPTIONS_WINE_ENVIRONMENT}")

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
set(wine_program_environment "WINEPATH=${wine_path}")
if(TARGET Qt5::Core)
  get_target_property(qt_core_dll Qt5::Core IMPORTED_LOCATION_RELEASE)
  get_filename_component(qt_prefix ${qt_core_dll} DIRECTORY)
  get_filename_component(qt_prefix ${qt_prefix} DIRECTORY)
  qor_wine_path(qt_plugins ${qt_prefix}/plugins)
  list(APPEND wine_program_environment "WINEQT_QPA_PLATFORM=offscreen" "WINEQT_PLUGIN_PATH=${qt_plugins}")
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
  if("internet_options" IN_LIST labels)
    set(environment "${QOR_INTERNET_OPTIONS_WINE_ENVIRONMENT}")
    set(fixture internet_options_wine_prefix)
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK internet_options)
  else()
    set(environment "${QOR_WINE_ENVIRONMENT}")
    set(fixture wine_prefix)
  endif()
  set_tests_properties(${test} PROPERTIES
                       ENVIRONMENT "${environment};${wine_program_environment};QTEST_FUNCTION_TIMEOUT=60000"
                       FIXTURES_REQUIRED ${fixture} TIMEOUT 120)
  if("network" IN_LIST labels)
    qor_wine_sample_server(${test} "${labels}")
  endif()
endfunction()
