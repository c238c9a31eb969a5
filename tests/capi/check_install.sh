#!/bin/sh
# Usage: check_install.sh BUILD_DIR CONSUMER_SOURCE_DIR WORK_DIR
# Installs the build into a scratch prefix, then builds and runs a small C
# program against the installed copy twice: through pkg-config and through
# CMake's find_package.
set -eu
build=$1
consumer=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" > "$work/install.log"

libdir=$(ls -d "$prefix"/lib*/pkgconfig | head -n1)
libdir=$(dirname "$libdir")
export PKG_CONFIG_PATH="$libdir/pkgconfig"
flags=$(pkg-config --cflags --libs tamsil)
cc -std=c11 -pedantic -Wall -Wextra -Werror "$consumer/consumer.c" $flags -o "$work/consumer_pc"
LD_LIBRARY_PATH="$libdir" "$work/consumer_pc"

cmake -S "$consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" > "$work/configure.log"
cmake --build "$work/cmake-build" > "$work/build.log"
LD_LIBRARY_PATH="$libdir" "$work/cmake-build/consumer"
