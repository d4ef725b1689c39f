#!/usr/bin/env bash
# Builds what the Windows build links, from Debian 12's own source packages,
# cross-compiled with MinGW-w64 (posix threads), into PREFIX:
#   PREFIX/qt    Qt 6.4.2 qtbase (qt6-base), shared, Release: Core, Gui, Widgets,
#                Sql (sqlite, odbc), Test; platforms windows, direct2d, offscreen,
#                minimal; style windowsvista
#   PREFIX/deps  libcurl 7.88.1 (Schannel, SSPI, WinIDN, zlib; shared), pugixml 1.13
#                (shared), SQLite 3.40.1 (libsqlite3-0.dll), GoogleTest 1.12.1 (static)
# the same versions and options as the prebuilt archive zelvaro-win64-deps-6.4.2-1.
# About 50 minutes on two cores (Qt alone about 40). Run as root (it installs
# packages and enables deb-src). Then: ZELVARO_WIN_DEPS=PREFIX cmake --preset windows.
# Usage: scripts/build-windows-deps.sh PREFIX [--archive FILE.tar.xz]
set -euo pipefail
prefix="$(realpath -m "${1:?usage: scripts/build-windows-deps.sh PREFIX [--archive FILE.tar.xz]}")"
archive=""
[ "${2:-}" = "--archive" ] && archive="$(realpath -m "${3:?--archive needs a file}")"
here="$(cd "$(dirname "$0")/.." && pwd)"
work="${WORK:-$(mktemp -d)}"
mkdir -p "$work"
jobs="$(nproc)"
triple=x86_64-w64-mingw32
say() { echo "build-windows-deps: $*"; }
started=$(date +%s)

"$here/scripts/install-deps.sh" --windows
say "installing the build tools and the host Qt"
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  dpkg-dev ninja-build tcl qt6-base-dev qt6-base-dev-tools libwine-dev perl

# Debian's source packages: deb-src beside the deb entries.
if ! grep -rqs "deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
  say "enabling deb-src"
  sed -n '/^Types: deb$/,/^$/p' /etc/apt/sources.list.d/debian.sources |
    sed 's/^Types: deb$/Types: deb-src/' >/etc/apt/sources.list.d/zelvaro-deb-src.sources
  apt-get update
fi
cd "$work"
src() { find "$work" -maxdepth 1 -type d -name "$1-*" | sort | head -n 1; }
for p in qt6-base curl pugixml sqlite3 googletest; do
  [ -n "$(src "$p")" ] || apt-get source "$p" >/dev/null
done

# The toolchain the libraries are built with.
cat >"$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triple $prefix/deps)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
cmake_cross() { # source build-folder install-prefix options...
  local s="$1" b="$2" p="$3"
  shift 3
  cmake -S "$s" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$p" "$@" >/dev/null
  cmake --build "$b" -j "$jobs" >/dev/null
  cmake --install "$b" >/dev/null
}
mkdir -p "$prefix/deps/bin" "$prefix/deps/lib/pkgconfig" "$prefix/deps/include"

# SQLite: its amalgamation made natively (its cross build does not work from
# the Debian source), compiled into one DLL with Debian's own options.
say "SQLite"
s=$(src sqlite3)
(cd "$s" && { [ -f sqlite3.c ] || { ./configure >/dev/null && make sqlite3.c >/dev/null; }; })
flags=$(grep -o '\-DSQLITE_[A-Z0-9_]*\(=[0-9]*\)\?' "$s/debian/rules" | sort -u | tr '\n' ' ')
# shellcheck disable=SC2086
$triple-gcc-posix -O2 -shared $flags -DSQLITE_ENABLE_COLUMN_METADATA "$s/sqlite3.c" \
  -o "$prefix/deps/bin/libsqlite3-0.dll" -Wl,--out-implib,"$prefix/deps/lib/libsqlite3.dll.a"
cp "$s/sqlite3.h" "$s/sqlite3ext.h" "$prefix/deps/include/"
version=$(sed -n 's/^#define SQLITE_VERSION *"\(.*\)"/\1/p' "$s/sqlite3.h")
printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\nName: SQLite\nDescription: SQL database engine\nVersion: %s\nLibs: -L${libdir} -lsqlite3\nCflags: -I${includedir}\n' \
  "$prefix/deps" "$version" >"$prefix/deps/lib/pkgconfig/sqlite3.pc"

say "pugixml"
cmake_cross "$(src pugixml)" "$work/build-pugixml" "$prefix/deps" -DBUILD_SHARED_LIBS=ON -DPUGIXML_BUILD_TESTS=OFF

say "GoogleTest"
cmake_cross "$(src googletest)" "$work/build-googletest" "$prefix/deps" -DBUILD_SHARED_LIBS=OFF \
  -Dgtest_disable_pthreads=OFF

say "libcurl (Schannel)"
cmake_cross "$(src curl)" "$work/build-curl" "$prefix/deps" -DBUILD_SHARED_LIBS=ON \
  -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF \
  -DCURL_WINDOWS_SSPI=ON -DUSE_WIN32_IDN=ON -DUSE_LIBIDN2=OFF -DCURL_USE_LIBPSL=OFF \
  -DCURL_USE_LIBSSH2=OFF -DCURL_ZLIB=ON -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF \
  -DENABLE_UNICODE=ON

# Qt: Debian's host Qt of the same version provides the build tools. The
# +dfsg source lacks the wintab headers the Windows platform plugin needs:
# Wine's, with the three Wine-only macros they use defined first.
say "Qt (about 40 minutes)"
s=$(src qt6-base)
if [ ! -f "$s/src/3rdparty/wintab/wintab.h" ]; then
  mkdir -p "$s/src/3rdparty/wintab"
  for h in wintab.h pktdef.h; do
    from=$(find /usr/include/wine -name "$h" | head -n 1)
    [ -n "$from" ] || { say "no $h in libwine-dev"; exit 1; }
    {
      echo '#ifndef WINELIB_NAME_AW'
      echo '# ifdef UNICODE'
      echo '#  define WINELIB_NAME_AW(func) func##W'
      echo '# else'
      echo '#  define WINELIB_NAME_AW(func) func##A'
      echo '# endif'
      echo '#endif'
      echo '#ifndef DECL_WINELIB_TYPE_AW'
      echo '# define DECL_WINELIB_TYPE_AW(type) typedef WINELIB_NAME_AW(type) type;'
      echo '#endif'
      echo '#ifndef API'
      echo '# define API WINAPI'
      echo '#endif'
      cat "$from"
    } >"$s/src/3rdparty/wintab/$h"
  done
fi
cmake -S "$s" -B "$work/build-qt" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix/qt" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_SHARED_LIBS=ON \
  -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF -DFEATURE_dbus=OFF -DFEATURE_network=OFF \
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF \
  -DFEATURE_fontconfig=OFF -DFEATURE_icu=OFF -DFEATURE_zstd=OFF -DFEATURE_glib=OFF \
  -DFEATURE_sql_sqlite=ON -DFEATURE_system_sqlite=ON -DFEATURE_sql_odbc=ON \
  -DFEATURE_sql_psql=OFF -DFEATURE_sql_mysql=OFF -DFEATURE_sql_ibase=OFF \
  -DFEATURE_sql_db2=OFF -DFEATURE_sql_oci=OFF \
  -DSQLite3_INCLUDE_DIR="$prefix/deps/include" -DSQLite3_LIBRARY="$prefix/deps/lib/libsqlite3.dll.a" \
  >"$work/qt-configure.log"
cmake --build "$work/build-qt" -j "$jobs" >"$work/qt-build.log"
cmake --install "$work/build-qt" >/dev/null

if [ -n "$archive" ]; then
  say "archive $archive"
  tar -C "$(dirname "$prefix")" -cJf "$archive" "$(basename "$prefix")"
fi
say "done in $(( ($(date +%s) - started) / 60 )) minutes: ZELVARO_WIN_DEPS=$prefix"
