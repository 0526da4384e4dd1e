#!/usr/bin/env bash
# Sets up, builds and runs vexorin.
#   ./run.sh                 information on the sample movie
#   ./run.sh MOVIE           information on MOVIE
#   ./run.sh COMMAND ARGS    any vexorin command (see ./run.sh --help)
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
vex_install_packages
vex_build "$VEX_ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DVEX_TESTS=OFF

bin="$VEX_ROOT/build/release/Vexorin/vexorin"
sample="$VEX_ROOT/../shared/fixtures/real/soundmanager2.swf"
if [ $# -eq 0 ]; then
  if [ -f "$sample" ] && "$bin" --help | grep -q '^  info '; then
    set -- info "$sample"
  else
    set -- --help
  fi
elif [ -f "$1" ]; then
  set -- info "$@"
fi
exec "$bin" "$@"
