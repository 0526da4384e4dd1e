#!/usr/bin/env bash
# The whole fixture sweep: every command on every shared test movie (./test.sh
# sweeps a share of them). Builds as ./test.sh does.
#   scripts/sweep-full.sh [CTEST OPTIONS]
set -euo pipefail
exec "$(dirname "$0")/../test.sh" -L sweep-full "$@"
