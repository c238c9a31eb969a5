#!/bin/sh
# Usage: build-windows-deps.sh DIR
# Builds the Windows x86-64 dependencies of tamsil with the mingw-w64
# toolchain into DIR/prefix, from Debian's packages:
#  - Snappy from Debian's source package (apt-get source, through a deb-src
#    entry in a sources file of this script's own);
#  - xxHash: libxxhash-dev's header, used inline (XXH_INLINE_ALL);
#  - GoogleTest from the sources libgtest-dev installs in /usr/src/googletest.
# Nothing is vendored into the repository. A finished DIR is kept (DIR/done).
set -eu
dir=$1
root=$(cd "$(dirname "$0")/.." && pwd)
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
jobs=${JOBS:-$(nproc)}
[ -f "$dir/done" ] && exit 0
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
prefix="$dir/prefix"
rm -rf "$dir/src" "$dir/build" "$prefix"
mkdir -p "$dir/src" "$dir/build" "$prefix/include"

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
sources=/etc/apt/sources.list.d/tamsil-deb-src.sources
if [ ! -f "$sources" ]; then
  # The same archives as the machine's own Debian entries, for source packages.
  sed -n 's/^Types: deb$/Types: deb-src/; /^Types:\|^URIs:\|^Suites:\|^Components:\|^Signed-By:\|^$/p' \
    /etc/apt/sources.list.d/debian.sources | $sudo tee "$sources" > /dev/null
  $sudo apt-get update > "$dir/apt-update.log"
fi
(cd "$dir/src" && apt-get source snappy > "$dir/snappy-source.log" 2>&1)
snappy_src=$(find "$dir/src" -maxdepth 1 -type d -name 'snappy-*' | head -n1)

cmake -S "$snappy_src" -B "$dir/build/snappy" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
  -DSNAPPY_BUILD_TESTS=OFF -DSNAPPY_BUILD_BENCHMARKS=OFF > "$dir/snappy-configure.log"
# Debian's snappy adds a second static target, snappy-static, that writes the
# same libsnappy.a: built side by side, the two archive steps race on that
# file. With BUILD_SHARED_LIBS=OFF the target snappy alone is that library.
cmake --build "$dir/build/snappy" -j "$jobs" --target snappy > "$dir/snappy-build.log"
cmake --install "$dir/build/snappy" > "$dir/snappy-install.log"

cp /usr/include/xxhash.h "$prefix/include/"

cmake -S /usr/src/googletest -B "$dir/build/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
  -Dgtest_force_shared_crt=OFF > "$dir/googletest-configure.log"
cmake --build "$dir/build/googletest" -j "$jobs" > "$dir/googletest-build.log"
cmake --install "$dir/build/googletest" > "$dir/googletest-install.log"

touch "$dir/done"
