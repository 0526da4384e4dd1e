#!/usr/bin/env bash
# Every command of the fixture sweep on damaged copies of a share of the
# fixture movies (movie_variants.py: bytes overwritten, or cut short with bits
# flipped): each must end with status 0, or 1 with a reason, never a crash,
# a sanitizer report or a hang.
#   sweep-variants.sh SWEEP_MOVIE FIXTURES WORKDIR [SECONDS_PER_MOVIE [SHARE]]
# SHARE: damaged copies of one movie in SHARE (2).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
rm -rf "$3"
/usr/bin/python3 "$here/movie_variants.py" "$2" "$3" "${5:-2}"
SWEEP_SHARE=1 SWEEP_STATUS_ONLY=1 "$here/sweep-fixtures.sh" "$1" "$3" "${4:-300}"
