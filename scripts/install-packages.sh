#!/bin/sh
# Installs the Debian packages a command needs, when any of them is missing:
# apt-get update once, then apt-get install, through sudo when not root.
#   install-packages.sh          everything the tests need
#   install-packages.sh example  only what building the library and the example needs
#   install-packages.sh fuzz     the tests' packages and clang with its fuzzer runtime
#   install-packages.sh windows  the mingw-w64 cross compiler, Wine to run console
#                                programs, the tools for Debian's source packages,
#                                and the cross-build's own tools and sources
set -eu
case "${1:-}" in
  example) packages="cmake g++ make pkg-config libsnappy-dev libxxhash-dev" ;;
  windows) packages="mingw-w64 wine wine64 dpkg-dev cmake make pkg-config libgtest-dev libxxhash-dev" ;;
  *)
    # GoogleTest and Google Benchmark; python3 and Mono run the tests of
    # callers in other languages.
    packages="cmake g++ make pkg-config libsnappy-dev libxxhash-dev libgtest-dev libbenchmark-dev"
    packages="$packages python3 mono-mcs mono-runtime"
    if [ "${1:-}" = "fuzz" ]; then packages="$packages clang libclang-rt-dev"; fi
    ;;
esac
missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update
# shellcheck disable=SC2086
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
