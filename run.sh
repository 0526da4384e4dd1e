#!/usr/bin/env bash
# Sets up, builds and runs vexorin.
#   ./run.sh                 the desktop window when a display exists, else the
#                            sample movie's resource tree and code
#   ./run.sh MOVIE           the desktop window with MOVIE when a display exists,
#                            else information on MOVIE
#   ./run.sh COMMAND ARGS    any vexorin command (see ./run.sh --help)
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
vex_install_packages
vex_build "$VEX_ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DVEX_TESTS=OFF

bin="$VEX_ROOT/build/release/Vexorin/vexorin"
sample="$VEX_ROOT/samples/sample.swf"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$bin-ui" ] &&
   { [ $# -eq 0 ] || { [ $# -eq 1 ] && [ -f "$1" ]; }; }; then
  exec "$bin" window "$@"
fi
if [ $# -eq 0 ]; then
  if [ -f "$sample" ]; then
    echo "== vexorin tree $sample"
    "$bin" tree "$sample"
    echo "== vexorin code $sample"
    exec "$bin" code "$sample"
  fi
  set -- --help
elif [ -f "$1" ]; then
  set -- info "$@"
fi
exec "$bin" "$@"
