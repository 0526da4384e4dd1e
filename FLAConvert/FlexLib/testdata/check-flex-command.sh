#!/usr/bin/env bash
# Writes the generated Flex movies into a scratch folder and checks what
# `vexorin flex` answers for each: the expected lines and status 0 for an
# application, status 1 with the reason otherwise, status 2 for usage errors;
# then writes each application as a project (with and without --css) and
# checks every XML file with xmllint and --mxml against the written document.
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

for movie in flex_app flex_two_apps flex_components_3 flex_components_50; do
  expect "$dir/$movie.swf" 0 "$(sed '/^tree /,$d' "$dir/$movie.expected")"
done
expect "$dir/flex_components_only.swf" 1 "" "not a Flex application"
expect "$dir/missing.swf" 1 "" "missing.swf"
"$bin" flex >/dev/null 2>&1; [ $? -eq 2 ] || { echo "FAILED: flex without a movie is no usage error"; status=1; }
"$bin" flex a b >/dev/null 2>&1; [ $? -eq 2 ] || { echo "FAILED: flex with two movies is no usage error"; status=1; }
"$bin" flex "$dir/flex_app.swf" --out "$dir" --mxml Main >/dev/null 2>&1
[ $? -eq 2 ] || { echo "FAILED: --out with --mxml is no usage error"; status=1; }
"$bin" flex "$dir/flex_app.swf" --out "$dir/p" --version 5 >/dev/null 2>&1
[ $? -eq 2 ] || { echo "FAILED: --version 5 is no usage error"; status=1; }

for css in "" "--css"; do
  out="$dir/out$css"
  got="$("$bin" flex "$dir/flex_app.swf" --out "$out" --name Demo $css 2>"$dir/err")"
  if [ $? -ne 0 ] || [ "$got" != "$out/Demo" ]; then
    echo "FAILED: flex --out $css printed '$got'"; cat "$dir/err"; status=1; continue
  fi
  for f in .project .actionScriptProperties .flexProperties; do
    xmllint --noout "$out/Demo/$f" || { echo "FAILED: $f is not well formed"; status=1; }
  done
  for cls in Main MyPanel Loop Clash; do
    file="$out/Demo/src/$cls.mxml"
    [ -f "$file" ] || { echo "FAILED: no $cls.mxml ($css)"; status=1; continue; }
    xmllint --noout "$file" || { echo "FAILED: $cls.mxml is not well formed ($css)"; status=1; }
    if [ -n "$css" ]; then
      [ -f "$out/Demo/src/$cls.css" ] || { echo "FAILED: no $cls.css"; status=1; }
    else
      "$bin" flex "$dir/flex_app.swf" --mxml "$cls" > "$dir/preview"
      tail -c +4 "$file" | cmp -s - "$dir/preview" || { echo "FAILED: --mxml $cls differs from $cls.mxml"; status=1; }
    fi
  done
done
expect_status() { "$bin" flex "$@" >/dev/null 2>&1; echo $?; }
[ "$(expect_status "$dir/flex_app.swf" --mxml Nothing)" -eq 1 ] || { echo "FAILED: --mxml of no class"; status=1; }
exit $status
