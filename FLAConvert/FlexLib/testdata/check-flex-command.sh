#!/usr/bin/env bash
# Writes the generated Flex movies into a scratch folder and checks what
# `vexorin flex` answers for each: the expected lines and status 0 for an
# application, status 1 with the reason otherwise, status 2 for usage errors.
#   check-flex-command.sh VEXORIN GENERATOR
set -uo pipefail
bin="$1"
generator="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
python3 "$generator" "$dir" || { echo "generator failed"; exit 1; }
status=0

expect() {  # expect MOVIE STATUS [STDOUT] [STDERR-PATTERN]
  local movie="$1" want="$2" out="${3-}" pattern="${4-}" got rc
  got="$("$bin" flex "$movie" 2>"$dir/err")"
  rc=$?
  if [ "$rc" -ne "$want" ]; then
    echo "FAILED: vexorin flex $movie: status $rc, expected $want"; cat "$dir/err"; status=1
  elif [ "$got" != "$out" ]; then
    echo "FAILED: vexorin flex $movie printed:"; echo "$got"; echo "expected:"; echo "$out"; status=1
  elif [ -n "$pattern" ] && ! grep -q -- "$pattern" "$dir/err"; then
    echo "FAILED: vexorin flex $movie: no '$pattern' in:"; cat "$dir/err"; status=1
  fi
}

for movie in flex_app flex_two_apps; do
  expect "$dir/$movie.swf" 0 "$(sed '/^tree /,$d' "$dir/$movie.expected")"
done
expect "$dir/flex_components_only.swf" 1 "" "not a Flex application"
expect "$dir/missing.swf" 1 "" "missing.swf"
"$bin" flex >/dev/null 2>&1; [ $? -eq 2 ] || { echo "FAILED: flex without a movie is no usage error"; status=1; }
"$bin" flex a b >/dev/null 2>&1; [ $? -eq 2 ] || { echo "FAILED: flex with two movies is no usage error"; status=1; }
exit $status
