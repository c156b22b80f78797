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
