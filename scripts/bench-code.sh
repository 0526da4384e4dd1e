#!/usr/bin/env bash
# Times `vexorin code` (source, P-code and HTML) over every movie of a folder.
#   scripts/bench-code.sh [FOLDER] [VEXORIN]
# FOLDER defaults to the shared corpus, VEXORIN to the release build.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
folder="${1:-$root/../shared/fixtures/corpus}"
bin="${2:-$root/build/release/Vexorin/vexorin}"
if [ ! -x "$bin" ]; then
  echo "bench-code: no vexorin at $bin (build it first, e.g. ./run.sh --help)" >&2
  exit 2
fi
if [ ! -d "$folder" ]; then
  echo "bench-code: no folder $folder" >&2
  exit 2
fi

mapfile -d '' movies < <(find "$folder" -type f -iname '*.swf' -print0 | sort -z)
echo "movies: ${#movies[@]} in $folder"
bytes=0
for m in "${movies[@]}"; do bytes=$((bytes + $(stat -c %s "$m"))); done
echo "bytes:  $bytes"

for mode in "" "--pcode" "--html"; do
  ok=0; failed=0; crashed=0; lines=0
  start=$(date +%s.%N)
  for m in "${movies[@]}"; do
    n=$(timeout 60 "$bin" code "$m" $mode 2>/dev/null | wc -l)
    rc=${PIPESTATUS[0]}
    case $rc in
      0) ok=$((ok + 1)); lines=$((lines + n)) ;;
      1) failed=$((failed + 1)) ;;
      *) crashed=$((crashed + 1)); echo "  status $rc: $m" >&2 ;;
    esac
  done
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" -v n="${#movies[@]}" -v mode="${mode:-source}" \
      -v ok="$ok" -v f="$failed" -v c="$crashed" -v l="$lines" 'BEGIN {
    t = e - s; printf "code %-8s %7.2f s  %6.1f ms/movie  ok %d  failed %d  other %d  lines %d\n",
      mode, t, (n ? t * 1000 / n : 0), ok, f, c, l }' 
done
