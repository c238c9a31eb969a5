#!/bin/sh
# Usage: check_dll.sh OBJDUMP DLL EXPORTS_LIST
# Fails unless the DLL's export table names exactly the listed functions and
# the DLL imports nothing but Windows' own DLLs (KERNEL32, WS2_32 and the C
# runtime msvcrt): the GCC and C++ runtimes are linked in.
set -eu
objdump=$1
dll=$2
list=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$objdump" -p "$dll" > "$tmp/headers"
grep -E '^[a-z_0-9]+$' "$list" | sort > "$tmp/expected"
awk '/^\[Ordinal\/Name Pointer\] Table/ { names = 1; next }
     names && /^\t\[ *[0-9]+\]/ { print $NF; next }
     names { names = 0 }' "$tmp/headers" | sort > "$tmp/actual"
if ! diff -u "$tmp/expected" "$tmp/actual"; then
  echo "exported functions differ from $list (- expected, + actual)" >&2
  exit 1
fi
sed -n 's/^\tDLL Name: //p' "$tmp/headers" | tr 'a-z' 'A-Z' | sort -u > "$tmp/imports"
printf 'KERNEL32.DLL\nMSVCRT.DLL\nWS2_32.DLL\n' > "$tmp/allowed"
if [ -n "$(comm -23 "$tmp/imports" "$tmp/allowed")" ]; then
  echo "the DLL imports other DLLs than Windows' own:" >&2
  comm -23 "$tmp/imports" "$tmp/allowed" >&2
  exit 1
fi
echo "$(wc -l < "$tmp/actual") exported functions, as listed; imports: $(tr '\n' ' ' < "$tmp/imports")"
