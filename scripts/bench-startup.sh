#!/usr/bin/env bash
# Start-up cost: `vexorin --version`, `vexorin info` and `vexorin code` on a
# small movie against /bin/true, each run many times under `perf stat`
# (task clock, page faults, CPUs used), with the shared objects each command
# loads. Give two programs to compare them (e.g. before and after a change).
#   scripts/bench-startup.sh [VEXORIN [VEXORIN2]] [--runs N] [--movie FILE]
# The targets: --version within 3 times /bin/true's task clock and under 150
# page faults; info on one CPU. A benchmark, not a test: run it on Release
# builds of a quiet machine. Without perf it falls back to wall-clock times.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs=50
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

# The shared objects the dynamic loader maps for a command (vdso excluded).
loaded() {
  LD_DEBUG=files "$@" 2>&1 >/dev/null | grep -c 'calling init:' || true
}

if command -v perf >/dev/null 2>&1 && perf stat -r 1 /bin/true >/dev/null 2>&1; then
  # perf stat -r N: "task-clock" in ms, "page-faults" and "CPUs utilized".
  measure() {
    perf stat -r "$runs" "$@" 2>&1 >/dev/null | awk '
      /task-clock/ { clock = $1; for (i = 1; i <= NF; i++) if ($i == "CPUs") cpus = $(i - 1) }
      /page-faults/ { faults = $1 }
      END { printf "%10s %8s %6s", clock, faults, cpus }'
  }
  printf '%-52s %10s %8s %6s %5s\n' "program and command" "task ms" faults CPUs libs
  row() { local label=$1; shift; printf '%-52s %s %5s\n' "$label" "$(measure "$@")" "$(loaded "$@")"; }
else
  measure() {
    local start end
    start=$(date +%s%N)
    for ((i = 0; i < runs; i++)); do "$@" > /dev/null 2>&1; done
    end=$(date +%s%N)
    printf '%10s' $(( (end - start) / runs / 1000 ))
  }
  printf '%-52s %10s %5s\n' "program and command (no perf: wall µs)" "µs" libs
  row() { local label=$1; shift; printf '%-52s %s %5s\n' "$label" "$(measure "$@")" "$(loaded "$@")"; }
fi

row "/bin/true (process start)" /bin/true
for b in "${bins[@]}"; do
  row "$(basename "$(dirname "$b")")/$(basename "$b") --version" "$b" --version
  row "$(basename "$(dirname "$b")")/$(basename "$b") info" "$b" info "$movie"
  row "$(basename "$(dirname "$b")")/$(basename "$b") code" "$b" code "$movie"
done
