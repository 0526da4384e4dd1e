#!/usr/bin/env bash
# The commands' work over a folder of movies, (1) in one process against
# merely reading and inflating the same movies, and (2) one process per movie
# against starting `vexorin --version` once per movie. Not a test: it prints
# figures. With INSTR=1 the one-process passes run under callgrind and print
# instruction counts instead of seconds (machine independent, slow).
#   scripts/bench-inprocess.sh [FOLDER] [BUILD]
# FOLDER defaults to the shared fixtures, BUILD to build/release (configure it
# with -DCMAKE_BUILD_TYPE=Release; it holds Vexorin/vexorin and vexorin_bench).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
folder="${1:-$root/../shared/fixtures}"
build="${2:-$root/build/release}"
bench="$build/Vexorin/vexorin_bench"
bin="$build/Vexorin/vexorin"
for f in "$bench" "$bin"; do
  if [ ! -x "$f" ]; then
    echo "bench-inprocess: no program at $f (cmake --build $build --target vexorin vexorin_bench)" >&2
    exit 2
  fi
done
if [ ! -d "$folder" ]; then
  echo "bench-inprocess: no folder $folder" >&2
  exit 2
fi

echo "(1) one process, $folder"
for mode in read info tree code all; do
  if [ "${INSTR:-0}" = 1 ]; then
    out=$(mktemp)
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bench" "$mode" "$folder" 2> "$out" > /dev/null
    printf '%-5s %s instructions\n' "$mode" "$(sed -n 's/.*Collected : *//p' "$out")"
    rm -f "$out"
  else
    "$bench" "$mode" "$folder"
  fi
done

echo "(2) one process per movie"
mapfile -d '' movies < <(find "$folder" -type f -iname '*.swf' -print0 | sort -z)
per_movie() {  # per_movie LABEL ARGS-BEFORE-MOVIE... ; movie goes second
  local label=$1; shift
  local start end
  start=$(date +%s%N)
  for m in "${movies[@]}"; do
    if [ "$1" = --version ]; then "$bin" --version > /dev/null 2>&1
    else "$bin" "$1" "$m" "${@:2}" > /dev/null 2>&1; fi
  done
  end=$(date +%s%N)
  printf '%-22s %8d ms for %d movies\n' "$label" $(( (end - start) / 1000000 )) "${#movies[@]}"
}
per_movie "--version" --version
per_movie "info" info
per_movie "code (source)" code
per_movie "code --pcode" code --pcode
