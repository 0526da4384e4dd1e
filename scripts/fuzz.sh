#!/usr/bin/env bash
# Fuzzing with clang's libFuzzer, AddressSanitizer and UBSan.
#   scripts/fuzz.sh TARGET [SECONDS] [LIBFUZZER ARGS...]   fuzz one target (default 60 s)
#   scripts/fuzz.sh merge TARGET OUT IN...                   coverage-minimise IN folders into OUT
#   scripts/fuzz.sh build                                     only build
# TARGET: one of the targets in SWFBase/Fuzz (see its README). The build lives in
# build/fuzz-clang; the working corpus in build/fuzz-clang/corpus/TARGET
# (started from the committed seeds, regressions and hostile inputs); crashes,
# hangs and blow-ups go to build/fuzz-clang/artifacts/TARGET/.
# FUZZ_BUILD_JOBS sets the build's parallel jobs (3); FUZZ_NO_BUILD=1 skips it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz-clang"
jobs="${FUZZ_BUILD_JOBS:-3}"
targets=(asdecompile1 asdecompile3 swfparse sound cswfmodel cswfimage cswfactions cswftext flvprobe conversion krodata)

need_clang() {
  if command -v clang++-14 >/dev/null &&
     ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    return
  fi
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y --no-install-recommends clang-14 libclang-rt-14-dev
}

do_build() {
  # FUZZ_NO_BUILD=1: use the build as it is (another run is building it).
  [ "${FUZZ_NO_BUILD:-0}" = 1 ] && [ -x "$build/SWFBase/Fuzz/asdecompile1_libfuzzer" ] && return
  need_clang
  local flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -gline-tables-only"
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1" -DCMAKE_C_FLAGS_RELEASE="-O1" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DVEX_TESTS=OFF -DVEX_SANITIZE=OFF -DVEX_LIBFUZZER=ON >/dev/null
  cmake --build "$build" -j"$jobs" --target "${targets[@]/%/_libfuzzer}" fuzz_hostile
}

check_target() {
  local t
  for t in "${targets[@]}"; do [ "$1" = "$t" ] && return; done
  echo "fuzz: unknown target '$1' (${targets[*]})" >&2
  exit 2
}

bin_of() { echo "$build/SWFBase/Fuzz/$1_libfuzzer"; }

case "${1:-}" in
  ""|-h|--help)
    sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
    exit 0 ;;
  build)
    do_build
    exit 0 ;;
  merge)
    [ $# -ge 4 ] || { echo "usage: $0 merge TARGET OUT IN..." >&2; exit 2; }
    check_target "$2"
    do_build
    t="$2"; outdir="$3"; shift 3
    mkdir -p "$outdir"
    exec "$(bin_of "$t")" -merge=1 -rss_limit_mb=4096 -timeout=30 "$outdir" "$@"
    ;;
esac

target="$1"
check_target "$target"
seconds="${2:-60}"
shift; [ $# -gt 0 ] && shift
do_build

corpus="$build/corpus/$target"
artifacts="$build/artifacts/$target"
mkdir -p "$corpus" "$artifacts"
for d in "$root/SWFBase/Fuzz/seeds/$target" "$root/SWFBase/Fuzz/regressions/$target"; do
  [ -d "$d" ] && cp -n "$d"/* "$corpus"/ 2>/dev/null || true
done
# A folder of its own, so that runs of several targets at once do not meet.
hostile="$(mktemp -d)"
"$build/SWFBase/Fuzz/fuzz_hostile" "$hostile" 65536 >/dev/null
[ -d "$hostile/$target" ] && cp -n "$hostile/$target"/* "$corpus"/ 2>/dev/null || true
rm -rf "$hostile"

exec "$(bin_of "$target")" "$corpus" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -malloc_limit_mb=2048 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 "$@"
