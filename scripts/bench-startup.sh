#!/usr/bin/env bash
# Start-up cost: times `vexorin --version` and `vexorin code` on a small
# movie, each run many times, and prints milliseconds per run. Give two
# programs to compare them (e.g. before and after a change).
#   scripts/bench-startup.sh [VEXORIN [VEXORIN2]] [--runs N] [--movie FILE]
# A benchmark, not a test: run it on Release builds of a quiet machine.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs=200
movie="$root/samples/sample.swf"
bins=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --movie) movie="$2"; shift 2 ;;
    *) bins+=("$1"); shift ;;
  esac
done
[ ${#bins[@]} -eq 0 ] && bins=("$root/build/release/Vexorin/vexorin")
for b in "${bins[@]}"; do
  if [ ! -x "$b" ]; then
    echo "bench-startup: no program at $b (build it first, e.g. ./run.sh --help)" >&2
    exit 2
  fi
done

per_run() {  # per_run N COMMAND... -> milliseconds per run
  local n=$1; shift
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < n; i++)); do "$@" > /dev/null 2>&1; done
  end=$(date +%s%N)
  echo $(( (end - start) / n / 1000 ))
}

printf '%-50s %14s %14s %10s\n' program "--version µs" "code µs" "size KB"
# What starting any process costs here, for scale.
printf '%-50s %14s %14s %10s\n' "/bin/true (process start)" "$(per_run "$runs" /bin/true)" - -
for b in "${bins[@]}"; do
  v=$(per_run "$runs" "$b" --version)
  c=$(per_run "$runs" "$b" code "$movie")
  printf '%-50s %14s %14s %10s\n' "$b" "$v" "$c" $(( $(stat -c %s "$b") / 1024 ))
done
