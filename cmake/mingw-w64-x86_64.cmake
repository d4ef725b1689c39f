# Cross-building for 64-bit Windows on Debian with MinGW-w64 (posix threads).
# The Windows libraries (Qt, libcurl, pugixml, SQLite, GoogleTest) come from
# one prefix: ZELVARO_WIN_DEPS (the shared archive unpacked, or what
# scripts/build-windows-deps.sh built), holding qt/ and deps/.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

if(NOT ZELVARO_WIN_DEPS)
  set(ZELVARO_WIN_DEPS "$ENV{ZELVARO_WIN_DEPS}")
endif()
# CMake's own compiler checks read this file again: given with -D, the
# prefix is handed on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZELVARO_WIN_DEPS)
if(NOT ZELVARO_WIN_DEPS OR NOT EXISTS "${ZELVARO_WIN_DEPS}/qt/lib/cmake/Qt6")
  message(FATAL_ERROR "Set ZELVARO_WIN_DEPS to the Windows dependencies' prefix (qt/ and deps/): "
    "the shared archive unpacked, or scripts/build-windows-deps.sh's output.")
endif()
set(ZELVARO_WIN_DEPS "${ZELVARO_WIN_DEPS}" CACHE PATH "Windows dependencies (qt/, deps/)")

set(CMAKE_FIND_ROOT_PATH /usr/${triple} "${ZELVARO_WIN_DEPS}/qt" "${ZELVARO_WIN_DEPS}/deps")
set(CMAKE_PREFIX_PATH "${ZELVARO_WIN_DEPS}/qt" "${ZELVARO_WIN_DEPS}/deps")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Qt's build tools (moc, rcc) are the host's, of the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
# Tests run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
