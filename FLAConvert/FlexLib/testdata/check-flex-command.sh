#!/usr/bin/env bash
# Writes the generated Flex movies into a scratch folder and checks what
# `vexorin flex` answers for each: the expected lines and status 0 for an
# application, status 1 with the reason otherwise, status 2 for usage errors;
# then writes each application as a project (with and without --css) and
# checks every XML file with xmllint and --mxml against the written document;
# the tree's Flex nodes and the .mxml files of the resource export.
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
# The tree lists the application and its components as "*" nodes of the
# Action group, and the resource export writes each as .mxml text equal to
# what --mxml prints.
tree="$("$bin" tree "$dir/flex_components_3.swf")"
for node in '*App' '*Part00' '*Part01' '*Part02'; do
  printf '%s\n' "$tree" | grep -qxF "    $node" || { echo "FAILED: tree has no $node node"; status=1; }
done
"$bin" export "$dir/flex_components_3.swf" --out "$dir/export" >/dev/null 2>&1
for cls in App Part00 Part01 Part02; do
  "$bin" flex "$dir/flex_components_3.swf" --mxml "$cls" > "$dir/preview"
  tail -c +4 "$dir/export/action/$cls.mxml" | cmp -s - "$dir/preview" ||
    { echo "FAILED: exported $cls.mxml differs from --mxml $cls"; status=1; }
done
# Embedded data and picture, dataProvider and htmlText; names that would leave the folder.
assets="$dir/assets"
got="$("$bin" flex "$dir/flex_assets.swf" --out "$assets/out" --name A 2>"$dir/err")"
if [ $? -ne 0 ] || [ "$got" != "$assets/out/A" ]; then
  echo "FAILED: flex_assets --out printed '$got'"; cat "$dir/err"; status=1
fi
src="$assets/out/A/src"
outside="$(find "$assets" -type f ! -path "$assets/out/A/*")"
[ -z "$outside" ] || { echo "FAILED: written outside the project: $outside"; status=1; }
for f in Assets.mxml Assets_data_bin.dat Assets_data_bin.as Assets_logo_png.as ctl_name.dat; do
  [ -f "$src/$f" ] || { echo "FAILED: no $f in the project"; status=1; }
done
[ "$(find "$src" -name '*escape.dat' | wc -l)" -eq 1 ] || { echo "FAILED: the asset named ../../escape is not in src"; status=1; }
grep -q 'Embed(source="Assets_data_bin.dat", mimeType="application/octet-stream")' "$src/Assets_data_bin.as" ||
  { echo "FAILED: Assets_data_bin.as does not embed its data file"; status=1; }
grep -q 'Embed(source="Assets_logo_png\.' "$src/Assets_logo_png.as" ||
  { echo "FAILED: Assets_logo_png.as does not embed its picture"; status=1; }
xmllint --noout "$src/Assets.mxml" || { echo "FAILED: Assets.mxml is not well formed"; status=1; }
# The data file holds the embedded bytes; Pillow reads the picture back pixel for pixel.
# Debian's python3 carries Pillow (python3-pil).
py=/usr/bin/python3; [ -x "$py" ] || py=python3
"$py" - "$generator" "$src" <<'PY' || status=1
import glob, importlib.util, sys
spec = importlib.util.spec_from_file_location('gen', sys.argv[1])
gen = importlib.util.module_from_spec(spec)
spec.loader.exec_module(gen)
src = sys.argv[2]
if open(src + '/Assets_data_bin.dat', 'rb').read() != gen.ASSET_BYTES:
    sys.exit('FAILED: Assets_data_bin.dat differs from the embedded bytes')
try:
    from PIL import Image
except ImportError:
    print('python3-pil missing: the picture is not read back')
    sys.exit(0)
pictures = [p for p in glob.glob(src + '/Assets_logo_png.*') if not p.endswith('.as')]
if len(pictures) != 1:
    sys.exit('FAILED: pictures written: %s' % pictures)
image = Image.open(pictures[0]).convert('RGB')
if image.size != gen.LOGO_SIZE or list(image.getdata()) != gen.LOGO:
    sys.exit('FAILED: %s is not the embedded picture' % pictures[0])
PY
mxml="$("$bin" flex "$dir/flex_assets.swf" --mxml Assets)"
for want in "<mx:List id=\"choices\" dataProvider='{[\"a\", \"b \\\"c\\\"\", \"d&lt;e\"]}'/>" \
            "<mx:htmlText><![CDATA[<b>bold</b> & ]]]]><![CDATA[> done]]></mx:htmlText>"; do
  case "$mxml" in *"$want"*) ;; *) echo "FAILED: no '$want' in:"; echo "$mxml"; status=1 ;; esac
done

# Component classes named to leave the folder or break the document, one
# with a property name that would leave its attribute, and many plain ones:
# the rest is written, well formed and inside the project; the export says
# it is incomplete.
hostile="$dir/hostile"
"$bin" flex "$dir/flex_hostile.swf" >"$dir/listed" 2>&1
head -1 "$dir/listed" | grep -qx "application Hostile" || { echo "FAILED: flex_hostile listing"; status=1; }
[ "$(grep -c '^component ' "$dir/listed")" -eq 306 ] || { echo "FAILED: flex_hostile has not 306 components"; status=1; }
"$bin" flex "$dir/flex_hostile.swf" --out "$hostile/out" --name H >/dev/null 2>"$dir/err"
[ $? -eq 1 ] && grep -q "could not be written completely" "$dir/err" ||
  { echo "FAILED: the hostile export does not say it is incomplete"; cat "$dir/err"; status=1; }
outside="$(find "$hostile" -type f ! -path "$hostile/out/H/*")"
[ -z "$outside" ] || { echo "FAILED: written outside the project: $outside"; status=1; }
[ ! -e "$hostile/out/H/src/BadProp.mxml" ] || { echo "FAILED: BadProp.mxml was written"; status=1; }
[ "$(find "$hostile/out/H/src" -name '*.mxml' | wc -l)" -eq 306 ] || { echo "FAILED: not 306 documents"; status=1; }
find "$hostile/out/H/src" -name '*.mxml' -exec xmllint --noout {} + || { echo "FAILED: a hostile document is not well formed"; status=1; }

expect_status() { "$bin" flex "$@" >/dev/null 2>&1; echo $?; }
[ "$(expect_status "$dir/flex_app.swf" --mxml Nothing)" -eq 1 ] || { echo "FAILED: --mxml of no class"; status=1; }
exit $status
