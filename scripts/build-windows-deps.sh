#!/bin/sh
# Usage: build-windows-deps.sh DIR
# Builds the Windows x86-64 dependencies of tamsil with the mingw-w64
# toolchain into DIR/prefix, from Debian's packages:
#  - Snappy from Debian's source package (apt-get source), through deb-src
#    entries that this script derives from the machine's deb entries, in a
#    file of its own (sources.list.d/tamsil-deb-src.sources for deb822
#    entries, tamsil-deb-src.list for one-line ones), followed by
#    apt-get update; remove that file (and run apt-get update) to undo it;
#  - xxHash: libxxhash-dev's header, used inline (XXH_INLINE_ALL);
#  - GoogleTest from the sources libgtest-dev installs in /usr/src/googletest.
# Nothing is vendored into the repository. A finished DIR is kept (DIR/done).
# TAMSIL_APT_DIR names apt's configuration folder (default /etc/apt), and
# TAMSIL_DEPS_SOURCES_ONLY=1 stops once the source entries are in place,
# before apt-get: together they let a test run the script on a scratch folder.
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

apt_dir=${TAMSIL_APT_DIR:-/etc/apt}
parts="$apt_dir/sources.list.d"
own="$parts/tamsil-deb-src"
if [ -w "$parts" ] || [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi

# The machine's deb entries, as deb-src entries for the same archives: deb822
# stanzas whose Types include deb (and are not disabled) keep every field but
# Types; one-line "deb ..." entries become "deb-src ...". Files of this
# script's own are not read.
deb822_entries() {
  for f in "$parts"/*.sources; do
    [ -f "$f" ] && [ "$f" != "$own.sources" ] && cat "$f" && echo
  done | awk '
    function flush() {
      if (n > 0 && deb && enabled) { for (i = 1; i <= n; i++) print lines[i]; print "" }
      n = 0; deb = 0; enabled = 1
    }
    BEGIN { enabled = 1 }
    /^#/ { next }
    /^[ \t]*$/ { flush(); next }
    /^[ \t]/ { if (n > 0) lines[++n] = $0; next }
    {
      key = tolower(substr($0, 1, index($0, ":") - 1))
      value = substr($0, index($0, ":") + 1)
      if (key == "types") {
        if (value ~ /(^|[ \t])deb([ \t]|$)/) deb = 1
        lines[++n] = "Types: deb-src"
        next
      }
      if (key == "enabled" && tolower(value) ~ /^[ \t]*no[ \t]*$/) enabled = 0
      lines[++n] = $0
    }
    END { flush() }'
}
one_line_entries() {
  for f in "$apt_dir/sources.list" "$parts"/*.list; do
    [ -f "$f" ] && [ "$f" != "$own.list" ] && cat "$f"
  done | sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p'
}

# A file of this script's own that is empty (from an interrupted run) is not
# trusted: it is made again.
for f in "$own.sources" "$own.list"; do
  if [ -f "$f" ] && [ ! -s "$f" ]; then $sudo rm -f "$f"; fi
done
if [ ! -s "$own.sources" ] && [ ! -s "$own.list" ]; then
  deb822_entries > "$dir/deb-src.sources"
  one_line_entries > "$dir/deb-src.list"
  if [ ! -s "$dir/deb-src.sources" ] && [ ! -s "$dir/deb-src.list" ]; then
    echo "build-windows-deps.sh: no deb entry in $apt_dir/sources.list or $parts/*.sources or *.list" \
         "to derive a deb-src entry for Debian's source packages from; add a deb-src entry for the" \
         "Debian archive (see sources.list(5)), run apt-get update, and run this again" >&2
    exit 1
  fi
  for form in sources list; do
    if [ -s "$dir/deb-src.$form" ]; then
      $sudo cp "$dir/deb-src.$form" "$own.$form"
      echo "added $own.$form (deb-src entries for Debian's source packages)"
    fi
  done
  if [ "${TAMSIL_DEPS_SOURCES_ONLY:-}" = 1 ]; then exit 0; fi
  $sudo apt-get update > "$dir/apt-update.log"
fi
if [ "${TAMSIL_DEPS_SOURCES_ONLY:-}" = 1 ]; then exit 0; fi
if ! (cd "$dir/src" && apt-get source snappy > "$dir/snappy-source.log" 2>&1); then
  echo "build-windows-deps.sh: apt-get source snappy failed; see $dir/snappy-source.log" >&2
  exit 1
fi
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
