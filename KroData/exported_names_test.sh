#!/usr/bin/env bash
# Every name the shared library exports lies in the namespaces kroData or v2
# (with the geometry library's v2 tolerances and the C++ runtime's weak
# template copies, which every library carries). Anything else would collide
# with the application's own copy of a helper.
set -euo pipefail
lib="$1"
bad=$(nm -D --defined-only -C "$lib" |
  awk '$2 !~ /^[WVuw]$/ { $1 = ""; $2 = ""; sub(/^  /, ""); print }' |
  grep -Ev '^(kroData::|v2::|(__odr_asan\.)?v2[A-Za-z0-9]+$|(vtable|typeinfo|typeinfo name|VTT|construction vtable for .*) for (kroData|v2)::|guard variable for (kroData|v2)::|_init$|_fini$|_edata$|_end$|__bss_start$)' || true)
if [ -n "$bad" ]; then
  echo "names exported outside the library's namespaces:"
  echo "$bad"
  exit 1
fi
count=$(nm -D --defined-only -C "$lib" | grep -c 'kroData::' || true)
if [ "$count" -eq 0 ]; then
  echo "no kroData names exported"
  exit 1
fi
echo "ok: $count kroData names"
