#!/usr/bin/env bash
# How long decompiling every script of a folder of movies takes, against the
# time to merely read the same movies (`vexorin info`). Not a test: it prints
# figures.
#   scripts/bench-decompile.sh [FOLDER] [VEXORIN] [REPEAT]
# FOLDER defaults to the shared corpus, VEXORIN to the release build (built
# with `cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release`),
# REPEAT (default 1) runs every pass that many times and keeps the fastest.
# BENCH_ALL=1 adds the raw listing and HTML passes.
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

# pass NAME ARGS...: runs `vexorin ARGS MOVIE` over every movie; prints one
# line with the wall time and the CPU time (user + system) of the runs, and
# leaves the CPU seconds in $pass_seconds. CPU time is the figure to compare on
# a busy machine; both include starting the program once per movie.
pass() {
  local name="$1"; shift
  local best="" best_wall="" r
  local tally
  tally=$(mktemp)
  for ((r = 0; r < repeat; r++)); do
    local start end cpu wall
    start=$(now)
    cpu=$( { TIMEFORMAT='%U %S'; time (
      ok=0; failed=0; other=0
      : > "$tally.out"
      for m in "${movies[@]}"; do
        timeout "$limit" "$bin" "$@" "$m" >> "$tally.out" 2>/dev/null
        rc=$?
        case $rc in
          0) ok=$((ok + 1)) ;;
          1) failed=$((failed + 1)) ;;
          *) other=$((other + 1)); echo "  $name: status $rc: $m" >&2 ;;
        esac
      done
      echo "$ok $failed $other $(wc -l < "$tally.out")" > "$tally"
    ) ; } 2>&1 | awk '{ printf "%.3f", $1 + $2 }' )
    end=$(now)
    wall=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
    if [ -z "$best" ] || awk -v a="$cpu" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$cpu; best_wall=$wall
    fi
  done
  read -r ok failed other lines < "$tally"
  rm -f "$tally" "$tally.out"
  pass_seconds=$best
  awk -v name="$name" -v c="$best" -v w="$best_wall" -v n="${#movies[@]}" -v ok="$ok" -v f="$failed" \
      -v o="$other" -v l="$lines" \
    'BEGIN { printf "%-12s cpu %8.2f s (%6.1f ms/movie)  wall %8.2f s  ok %d  failed %d  other %d  lines %d\n",
             name, c, (n ? c * 1000 / n : 0), w, ok, f, o, l }'
}

pass "read (info)" info
read_s=$pass_seconds
pass "source" code
source_s=$pass_seconds
pass "p-code" code --pcode
pcode_s=$pass_seconds
if [ "${BENCH_ALL:-0}" = 1 ]; then
  pass "raw" code --raw
  pass "source html" code --html
fi

awk -v r="$read_s" -v s="$source_s" -v p="$pcode_s" 'BEGIN {
  if (r <= 0) r = 0.001
  printf "decompile / read (cpu): source %.2fx  p-code %.2fx\n", s / r, p / r
  printf "decompiling alone (cpu, minus reading): source %.2f s  p-code %.2f s\n", s - r, p - r
}'
