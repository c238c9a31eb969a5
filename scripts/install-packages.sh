#!/bin/sh
# Installs the Debian packages a command needs, when any of them is missing:
# apt-get update once, then apt-get install, through sudo when not root.
#   install-packages.sh          everything the tests need
#   install-packages.sh example  only what building the library and the example needs
set -eu
packages="cmake g++ make pkg-config libsnappy-dev libxxhash-dev"
if [ "${1:-}" != "example" ]; then
  # GoogleTest and Google Benchmark; python3 and Mono run the tests of callers
  # in other languages.
  packages="$packages libgtest-dev libbenchmark-dev python3 mono-mcs mono-runtime"
fi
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
