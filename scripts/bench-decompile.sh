#!/usr/bin/env bash
# How long decompiling every script of a folder of movies takes, against the
# time to merely read the same movies (`vexorin info`). Not a test: it prints
# figures.
#   scripts/bench-decompile.sh [FOLDER] [VEXORIN] [REPEAT]
# FOLDER defaults to the shared corpus, VEXORIN to the release build (built
# with `cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release`),
# REPEAT (default 1) runs every pass that many times and keeps the fastest.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
folder="${1:-$root/../shared/fixtures/corpus}"
bin="${2:-$root/build/release/Vexorin/vexorin}"
repeat="${3:-1}"
limit=120  # seconds per movie and pass; beyond it the movie counts as hung
if [ ! -x "$bin" ]; then
  echo "bench-decompile: no vexorin at $bin" >&2
  exit 2
fi
if [ ! -d "$folder" ]; then
  echo "bench-decompile: no folder $folder" >&2
  exit 2
fi

mapfile -d '' movies < <(find "$folder" -type f -iname '*.swf' -print0 | sort -z)
bytes=0
for m in "${movies[@]}"; do bytes=$((bytes + $(stat -c %s "$m"))); done
echo "movies: ${#movies[@]} ($bytes bytes) in $folder"
echo "binary: $bin"

now() { date +%s.%N; }

# pass NAME ARGS...: runs `vexorin ARGS MOVIE` over every movie; prints one line
# and leaves the seconds in $pass_seconds.
pass() {
  local name="$1"; shift
  local best="" ok failed other lines
  for ((r = 0; r < repeat; r++)); do
    ok=0; failed=0; other=0; lines=0
    local start end n rc
    start=$(now)
    for m in "${movies[@]}"; do
      n=$(timeout "$limit" "$bin" "$@" "$m" 2>/dev/null | wc -l)
      rc=${PIPESTATUS[0]}
      case $rc in
        0) ok=$((ok + 1)); lines=$((lines + n)) ;;
        1) failed=$((failed + 1)) ;;
        *) other=$((other + 1)); echo "  $name: status $rc: $m" >&2 ;;
      esac
    done
    end=$(now)
    local t
    t=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  pass_seconds=$best
  awk -v name="$name" -v t="$best" -v n="${#movies[@]}" -v ok="$ok" -v f="$failed" -v o="$other" -v l="$lines" \
    'BEGIN { printf "%-14s %8.2f s  %7.1f ms/movie  ok %d  failed %d  other %d  output lines %d\n",
             name, t, (n ? t * 1000 / n : 0), ok, f, o, l }'
}

pass "read (info)" info
read_s=$pass_seconds
pass "source" code
source_s=$pass_seconds
pass "p-code" code --pcode
pcode_s=$pass_seconds
pass "raw" code --raw
raw_s=$pass_seconds
pass "source html" code --html
html_s=$pass_seconds

awk -v r="$read_s" -v s="$source_s" -v p="$pcode_s" -v w="$raw_s" -v h="$html_s" 'BEGIN {
  if (r <= 0) r = 0.001
  printf "decompile / read: source %.1fx  p-code %.1fx  raw %.1fx  source html %.1fx\n", s / r, p / r, w / r, h / r
  printf "decompiling alone (minus reading): source %.2f s  p-code %.2f s  raw %.2f s  html %.2f s\n",
         s - r, p - r, w - r, h - r
}'
