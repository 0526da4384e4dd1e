#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs every test (the fixture sweep on a share of the movies; see README).
#   ./test.sh [CTEST OPTIONS]      e.g. -R REGEX, -L LABEL, -LE "sweep|hostile"
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
vex_install_packages
dir="$VEX_ROOT/build/asan"
vex_build "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DVEX_SANITIZE=ON
# A sanitizer report ends a program with status 86, which no check takes for
# the refusal (status 1) a command gives to a bad movie.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:exitcode=86}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:exitcode=86}"
# The whole fixture sweep (label sweep-full) runs only when asked for:
# ./test.sh -L sweep-full, or scripts/sweep-full.sh. CTest keeps one -LE only,
# so a caller's exclusion is widened.
args=("$@")
if [[ " $* " != *sweep-full* ]]; then
  excluded=0
  for i in "${!args[@]}"; do
    if [ $excluded = 0 ] && [[ "${args[$i]}" = -LE || "${args[$i]}" = --label-exclude ]] && [ $((i + 1)) -lt ${#args[@]} ]; then
      args[$((i + 1))]="${args[$((i + 1))]}|sweep-full"
      excluded=1
    fi
  done
  [ $excluded = 1 ] || args=(-LE sweep-full "${args[@]}")
fi
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" "${args[@]}"
