#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs every test.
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
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" "$@"
