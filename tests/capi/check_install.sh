#!/bin/sh
# Usage: check_install.sh BUILD_DIR CONSUMER_SOURCE_DIR WORK_DIR
# Installs the build into a scratch prefix and checks that the installed
# library has no debug sections, then builds and runs a small C program
# against the installed copy twice: through pkg-config and through CMake's
# find_package. OBJDUMP names the objdump that reads the library's format.
# For a cross build the environment names the target's C compiler (CC), the
# CMake toolchain file (TOOLCHAIN) and the program that runs the target's
# programs (RUN, such as wine); a Windows program finds the installed DLL,
# which is copied beside it.
set -eu
cc=${CC:-cc}
run=${RUN:-}
toolchain=${TOOLCHAIN:-}
objdump=${OBJDUMP:-objdump}
build=$1
consumer=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" > "$work/install.log"

# The installed library carries no debug sections; a debug file beside it
# (from a build with debug information) holds them, and the library names it.
libraries=$(find "$prefix" -type f \( -name 'libtamsil.so*' -o -name '*.dll' \) ! -name '*.debug')
if [ -z "$libraries" ]; then
  echo "no library installed under $prefix" >&2
  exit 1
fi
for library in $libraries; do
  debug_sections=$("$objdump" -h "$library" | awk '$2 ~ /^\.z?debug/ { print $2 }' | tr '\n' ' ')
  if [ -n "$debug_sections" ]; then
    echo "the installed $library has debug sections: $debug_sections" >&2
    exit 1
  fi
  if [ -e "$library.debug" ]; then
    if ! "$objdump" -h "$library.debug" | grep -q ' \.debug_info '; then
      echo "$library.debug holds no debug information" >&2
      exit 1
    fi
    if ! "$objdump" -h "$library" | grep -q ' \.gnu_debuglink '; then
      echo "the installed $library does not name its debug file" >&2
      exit 1
    fi
  fi
done

libdir=$(ls -d "$prefix"/lib*/pkgconfig | head -n1)
libdir=$(dirname "$libdir")
export PKG_CONFIG_PATH="$libdir/pkgconfig"
flags=$(pkg-config --cflags --libs tamsil)
# The installed DLL beside a Windows program (none elsewhere).
beside() {
  for dll in "$prefix"/bin/*.dll; do
    [ -e "$dll" ] && cp "$dll" "$1/"
  done
  return 0
}

# A program's file: Windows compilers add ".exe".
program() {
  if [ -e "$1.exe" ]; then echo "$1.exe"; else echo "$1"; fi
}

$cc -std=c11 -pedantic -Wall -Wextra -Werror "$consumer/consumer.c" $flags -o "$work/consumer_pc"
beside "$work"
LD_LIBRARY_PATH="$libdir" $run "$(program "$work/consumer_pc")"

if [ -n "$toolchain" ]; then
  cmake -S "$consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_FIND_ROOT_PATH="$prefix" > "$work/configure.log"
else
  cmake -S "$consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" > "$work/configure.log"
fi
cmake --build "$work/cmake-build" > "$work/build.log"
beside "$work/cmake-build"
LD_LIBRARY_PATH="$libdir" $run "$(program "$work/cmake-build/consumer")"
