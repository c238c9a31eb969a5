#!/bin/sh
# Usage: windows_deps_sources_test.sh SCRIPT WORK_DIR
# Runs build-windows-deps.sh on scratch apt folders, stopping before apt-get,
# and checks the deb-src entries it adds: from deb822 .sources files, from
# one-line sources.list and .list files, from both, none (a clear error and
# no file), and over an empty file of its own left by an earlier run.
set -eu
script=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
failures=0

# run CASE: the script on $work/CASE/apt, its status in $work/CASE/status.
run() {
  status=0
  TAMSIL_APT_DIR="$work/$1/apt" TAMSIL_DEPS_SOURCES_ONLY=1 \
    "$script" "$work/$1/deps" > "$work/$1/out" 2> "$work/$1/err" || status=$?
  echo "$status" > "$work/$1/status"
}
fail() {
  echo "FAIL ($1): $2" >&2
  failures=$((failures + 1))
}
# expect CASE FILE: FILE of the apt folder equals $work/CASE/FILE.expected.
expect() {
  if ! diff -u "$work/$1/$2.expected" "$work/$1/apt/sources.list.d/$2" >&2; then
    fail "$1" "sources.list.d/$2 differs (- expected, + written)"
  fi
}
expect_status() {
  [ "$(cat "$work/$1/status")" = "$2" ] || fail "$1" "exit status $(cat "$work/$1/status"), not $2: $(cat "$work/$1/err")"
}
setup() {
  mkdir -p "$work/$1/apt/sources.list.d"
}

# deb822: every enabled stanza of Types deb, with all its fields (an inline
# key's continuation lines too); deb-src-only and disabled stanzas are left
# out; .sources files of other names are read, a disabled file is not.
setup deb822
cat > "$work/deb822/apt/sources.list.d/debian.sources" <<'X'
# Debian's archive
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: contrib

types: deb deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main

Types: deb
URIs: http://example.org/disabled
Suites: stable
Components: main
Enabled: no
X
cat > "$work/deb822/apt/sources.list.d/extra.sources" <<'X'
Types: deb
URIs: http://example.org/extra
Suites: stable
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 abcdef
 -----END PGP PUBLIC KEY BLOCK-----
X
echo "Types: deb" > "$work/deb822/apt/sources.list.d/other.sources.disabled"
cat > "$work/deb822/tamsil-deb-src.sources.expected" <<'X'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main

Types: deb-src
URIs: http://example.org/extra
Suites: stable
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 abcdef
 -----END PGP PUBLIC KEY BLOCK-----

X
run deb822
expect_status deb822 0
expect deb822 tamsil-deb-src.sources
[ -e "$work/deb822/apt/sources.list.d/tamsil-deb-src.list" ] && fail deb822 "a .list file was written"

# One-line entries of sources.list and *.list, options kept; comments,
# deb-src and disabled lines are not taken.
setup one-line
cat > "$work/one-line/apt/sources.list" <<'X'
# deb http://deb.debian.org/debian bookworm contrib
deb http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian bookworm main
  deb	[arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://security.debian.org/debian-security bookworm-security main
X
echo "deb http://example.org/extra stable main # extra" > "$work/one-line/apt/sources.list.d/extra.list"
cat > "$work/one-line/tamsil-deb-src.list.expected" <<'X'
deb-src http://deb.debian.org/debian bookworm main
deb-src [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://security.debian.org/debian-security bookworm-security main
deb-src http://example.org/extra stable main # extra
X
run one-line
expect_status one-line 0
expect one-line tamsil-deb-src.list
[ -e "$work/one-line/apt/sources.list.d/tamsil-deb-src.sources" ] && fail one-line "a .sources file was written"

# Both forms on one machine: a file of each.
setup both
printf 'Types: deb\nURIs: http://a.example/debian\nSuites: stable\nComponents: main\n' \
  > "$work/both/apt/sources.list.d/a.sources"
echo "deb http://b.example/debian stable main" > "$work/both/apt/sources.list"
printf 'Types: deb-src\nURIs: http://a.example/debian\nSuites: stable\nComponents: main\n\n' \
  > "$work/both/tamsil-deb-src.sources.expected"
echo "deb-src http://b.example/debian stable main" > "$work/both/tamsil-deb-src.list.expected"
run both
expect_status both 0
expect both tamsil-deb-src.sources
expect both tamsil-deb-src.list

# No deb entry anywhere: a clear message, and no file of the script's own.
setup none
printf '# nothing here\ndeb-src http://deb.debian.org/debian bookworm main\n' > "$work/none/apt/sources.list"
printf 'Types: deb\nURIs: http://off.example/debian\nSuites: stable\nComponents: main\nEnabled: no\n' \
  > "$work/none/apt/sources.list.d/off.sources"
run none
expect_status none 1
grep -q "no deb entry in $work/none/apt/sources.list" "$work/none/err" ||
  fail none "the message does not say what is missing: $(cat "$work/none/err")"
if ls "$work/none/apt/sources.list.d" | grep -q tamsil-deb-src; then fail none "a file was written"; fi

# An empty file of its own (from an interrupted run) is made again; a
# non-empty one is kept as it is.
setup empty-own
echo "deb http://deb.debian.org/debian bookworm main" > "$work/empty-own/apt/sources.list"
: > "$work/empty-own/apt/sources.list.d/tamsil-deb-src.sources"
echo "deb-src http://deb.debian.org/debian bookworm main" > "$work/empty-own/tamsil-deb-src.list.expected"
run empty-own
expect_status empty-own 0
expect empty-own tamsil-deb-src.list
[ -e "$work/empty-own/apt/sources.list.d/tamsil-deb-src.sources" ] && fail empty-own "the empty file is left"

setup kept-own
echo "deb http://deb.debian.org/debian bookworm main" > "$work/kept-own/apt/sources.list"
echo "deb-src http://mirror.example/debian bookworm main" > "$work/kept-own/apt/sources.list.d/tamsil-deb-src.list"
cp "$work/kept-own/apt/sources.list.d/tamsil-deb-src.list" "$work/kept-own/tamsil-deb-src.list.expected"
run kept-own
expect_status kept-own 0
expect kept-own tamsil-deb-src.list

if [ "$failures" -ne 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "deb-src entries as expected for every case"
