# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads), tests run under wine.
# Usage: cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#          -DQOR_WINDOWS_PREFIXES=<prefix of Qt, curl, OpenSSL, zstd for Windows>   (or -DQOR_CORE_ONLY=ON)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QOR_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QOR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QOR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QOR_MINGW_TRIPLE}-windres)

# Prefixes of Windows libraries beyond mingw-w64's own (scripts/windows-deps makes one), a list; also read
# from the environment, so that CMake's own test projects see them too.
if(NOT DEFINED QOR_WINDOWS_PREFIXES)
  set(QOR_WINDOWS_PREFIXES "$ENV{QOR_WINDOWS_PREFIXES}")
endif()
set(QOR_WINDOWS_PREFIXES "${QOR_WINDOWS_PREFIXES}" CACHE STRING "Prefixes of Windows libraries (a list)")
set(ENV{QOR_WINDOWS_PREFIXES} "${QOR_WINDOWS_PREFIXES}")
set(CMAKE_FIND_ROOT_PATH ${QOR_WINDOWS_PREFIXES} /usr/${QOR_MINGW_TRIPLE})
set(CMAKE_PREFIX_PATH ${QOR_WINDOWS_PREFIXES})
# pkg-config, too, reads only the Windows libraries' files, never the build machine's.
set(pkg_config_folders)
foreach(prefix IN LISTS QOR_WINDOWS_PREFIXES)
  list(APPEND pkg_config_folders ${prefix}/lib/pkgconfig)
endforeach()
list(APPEND pkg_config_folders /usr/${QOR_MINGW_TRIPLE}/lib/pkgconfig)
string(REPLACE ";" ":" pkg_config_libdir "${pkg_config_folders}")
set(ENV{PKG_CONFIG_LIBDIR} "${pkg_config_libdir}")
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No -static here: beside Qt's DLLs a static C++ runtime would be a second one. The core-only build
# links statically (CMakeLists.txt).

# The 64-bit loader itself; Debian's "wine" wrapper script asks for the 32-bit one as well.
find_program(QOR_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(QOR_WINE NAMES wine64 wine)
if(QOR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QOR_WINE})
endif()
