#!/usr/bin/env bash
# Time and peak memory of importing every movie of a folder into the movie
# model (`vexorin model`, with and without tween detection), against merely
# reading it (`vexorin info`). One process per movie. Not a test: it prints
# figures.
#   scripts/bench-import.sh [FOLDER] [BUILD]
# FOLDER defaults to the shared fixtures, BUILD to build/release (configure it
# with -DCMAKE_BUILD_TYPE=Release).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
folder="${1:-$root/../shared/fixtures}"
build="${2:-$root/build/release}"
bin="$build/Vexorin/vexorin"
if [ ! -x "$bin" ]; then
  echo "bench-import: no program at $bin (cmake --build $build --target vexorin)" >&2
  exit 2
fi
mapfile -d '' movies < <(find "$folder" -type f -iname '*.swf' -print0 | sort -z)
measure() {  # measure LABEL ARGS-AFTER-MOVIE...
  local label=$1; shift
  local out total=0 peak=0 peakMovie="" secs kb
  out=$(mktemp)
  for m in "${movies[@]}"; do
    /usr/bin/time -f '%e %M' -o "$out" "$bin" "$label" "$m" "$@" > /dev/null 2>&1
    read -r secs kb < <(tail -n 1 "$out")
    total=$(echo "$total + $secs" | bc)
    if [ "${kb:-0}" -gt "$peak" ]; then peak=$kb; peakMovie=$m; fi
  done
  rm -f "$out"
  printf '%-16s %8.2f s for %d movies, peak %d KiB (%s)\n' "$label $*" "$total" "${#movies[@]}" "$peak" "$peakMovie"
}
measure info
measure model
measure model --tweens
