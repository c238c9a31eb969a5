#!/bin/sh
# Usage: check_exports.sh LIBRARY EXPORTS_LIST
# Fails unless the library's defined dynamic symbols are exactly the listed names.
set -eu
lib=$1
list=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
grep -E '^[a-z_0-9]+$' "$list" | sort > "$tmp/expected"
nm -D --defined-only "$lib" | awk '{print $NF}' | sed 's/@.*//' | sort > "$tmp/actual"
if ! diff -u "$tmp/expected" "$tmp/actual"; then
  echo "exported symbols differ from $list (- expected, + actual)" >&2
  exit 1
fi
echo "$(wc -l < "$tmp/actual") exported symbols, as listed"
