#!/usr/bin/env bash
# Runs vexorin tree, code (source, --pcode, --html), flex, model, svg and batch (every kind)
# over every movie of a folder, several at a time. Fails when a run ends with a status other than
# 0 or 1 (a crash, a sanitizer report, a hang past the time limit) or with 1
# and no reason. A document svg writes must be well formed (xmllint) and hold
# no nan or inf number. With EXTRACT_CHECK, that program also makes the one-resource
# movie of every item of each movie and checks it (it opens the movie once).
# vexorin probe must refuse every movie (status 1, a reason). batch must count
# the movie as failed exactly when vexorin info cannot read it. vexorin replace
# without --set rewrites each movie; when it succeeds replace_check.py reads
# the same records from the rewritten movie as from the source.
#   sweep-fixtures.sh VEXORIN FOLDER [SECONDS_PER_RUN [EXTRACT_CHECK]]
set -uo pipefail
bin="$1"
folder="$2"
limit="${3:-120}"
check="${4:-}"
replace_check="$(cd "$(dirname "$0")" && pwd)/replace_check.py"
export bin limit check replace_check

one_movie() {
  local movie="$1" status=0 rc err mode words
  err="$(mktemp)"
  for mode in "tree" "code" "code --pcode" "code --html" "flex" "model" "model --tweens"; do
    read -r -a words <<< "$mode"
    timeout -k 5 "$limit" "$bin" "${words[0]}" "$movie" "${words[@]:1}" >/dev/null 2>"$err"
    rc=$?
    if [ "$rc" -ne 0 ] && [ "$rc" -ne 1 ]; then
      echo "FAILED (status $rc): vexorin $mode $movie"
      head -c 2000 "$err"
      status=1
    elif [ "$rc" -eq 1 ] && [ ! -s "$err" ]; then
      echo "FAILED (status 1 without a reason): vexorin $mode $movie"
      status=1
    fi
  done
  local out summary
  out="$(mktemp -d)"
  timeout -k 5 "$limit" "$bin" svg "$movie" --out "$out/m.svg" >/dev/null 2>"$err"
  rc=$?
  if [ "$rc" -ne 0 ] && [ "$rc" -ne 1 ]; then
    echo "FAILED (status $rc): vexorin svg $movie"
    head -c 2000 "$err"
    status=1
  elif [ "$rc" -eq 1 ] && [ ! -s "$err" ]; then
    echo "FAILED (status 1 without a reason): vexorin svg $movie"
    status=1
  elif [ "$rc" -eq 0 ]; then
    if ! xmllint --noout "$out/m.svg" 2>"$err"; then
      echo "FAILED (not well formed): vexorin svg $movie"
      head -c 2000 "$err"
      status=1
    elif grep -v '<text ' "$out/m.svg" | grep -qE '(^|[-" ,(A-Za-z])-?(nan|inf)([" ,)]|$)'; then
      echo "FAILED (nan or inf written): vexorin svg $movie"
      status=1
    fi
  fi
  timeout -k 5 "$limit" "$bin" batch --out "$out/o" --resources --kinds all "$movie" >"$out/log" 2>"$err"
  rc=$?
  summary="$(tail -n 1 "$out/log")"
  rm -rf "$out"
  if [ "$rc" -ne 0 ] && [ "$rc" -ne 1 ]; then
    echo "FAILED (status $rc): vexorin batch $movie"
    head -c 2000 "$err"
    status=1
  elif [ "$rc" -eq 1 ] && [ ! -s "$err" ]; then
    echo "FAILED (status 1 without a reason): vexorin batch $movie"
    status=1
  else
    timeout -k 5 "$limit" "$bin" info "$movie" >/dev/null 2>&1
    rc=$?
    case "$rc:$summary" in
      0:*" 0 failed."*|1:*" 1 failed."*) ;;
      *) echo "FAILED (info status $rc, batch summary '$summary'): $movie"; status=1 ;;
    esac
  fi
  if [ -n "$check" ]; then
    timeout -k 5 "$limit" "$check" "$movie" >"$err" 2>&1
    rc=$?
    if [ "$rc" -ne 0 ]; then
      echo "FAILED (status $rc): one-resource movies of $movie"
      head -c 2000 "$err"
      status=1
    fi
  fi
  timeout -k 5 "$limit" "$bin" probe "$movie" >/dev/null 2>"$err"
  rc=$?
  if [ "$rc" -ne 1 ] || [ ! -s "$err" ]; then
    echo "FAILED (status $rc, not a refusal with a reason): vexorin probe $movie"
    head -c 2000 "$err"
    status=1
  fi
  local rdir
  rdir="$(mktemp -d)"
  timeout -k 5 "$limit" "$bin" replace "$movie" --out "$rdir/x.swf" >/dev/null 2>"$err"
  rc=$?
  if [ "$rc" -ne 0 ] && [ "$rc" -ne 1 ]; then
    echo "FAILED (status $rc): vexorin replace $movie"
    head -c 2000 "$err"
    status=1
  elif [ "$rc" -eq 1 ] && { [ ! -s "$err" ] || [ -n "$(ls -A "$rdir")" ]; }; then
    echo "FAILED (status 1 without a reason, or with output left): vexorin replace $movie"
    status=1
  elif [ "$rc" -eq 0 ] && ! /usr/bin/python3 "$replace_check" "$movie" "$rdir/x.swf" >"$err" 2>&1; then
    echo "FAILED (rewritten movie differs): vexorin replace $movie"
    head -c 2000 "$err"
    status=1
  fi
  rm -rf "$rdir"
  rm -f "$err"
  return $status
}
export -f one_movie

count=$(find "$folder" -type f -iname '*.swf' | wc -l)
if [ "$count" -eq 0 ]; then
  echo "no movies under $folder; nothing to sweep"
  exit 0
fi
find "$folder" -type f -iname '*.swf' -print0 | sort -z |
  xargs -0 -n 1 -P "$(nproc)" bash -c 'one_movie "$1"' _
rc=$?
runs=10
[ -n "$check" ] && runs=11
echo "$count movies swept, $runs runs each"
[ "$rc" -eq 0 ]
