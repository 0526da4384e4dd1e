#!/usr/bin/env bash
# Runs every command of the fixture sweep over every movie of a folder, one
# sweep_movie process per movie (it opens the movie once and runs tree, code
# (source, --pcode, --html), flex, model (and --tweens), svg, html5, batch,
# info, probe, replace, rebuild, urls, export, fla (version 8, and a tenth of
# the movies at each other version), xfl (twice on a tenth, with static
# texts as shapes on another tenth) and panel (all four tabs, Tag Info of the
# movie row and of the first item of each group), then checks
# the one-resource movie of every item), several movies at a time. A movie
# fails when sweep_movie reports a problem or ends with a status other than 0
# or 1 (a crash, a sanitizer report, a hang past the time limit). Then, from
# the files the commands left: a document svg writes must be well formed
# (xmllint) and hold no nan or inf number; a page html5 writes must read back
# with page_check.py (its JSON, the kinds and keys of its entries and steps,
# and the console line); when vexorin replace (without --set) rewrote the
# movie, replace_check.py reads the same records from the rewritten movie as
# from the source; the addresses urls listed must equal those urls_check.py's
# own scan finds; on a share of the movies that vexorin rebuild wrote anew,
# model_walk.py finds the source's frames and rate; vexorin export runs twice
# (the defaults, and the other formats) and its files are read back; every
# document vexorin fla wrote opens in olefile with its "Contents" and "Page 1"
# streams; every document folder vexorin xfl wrote reads back with
# xfl_edges.py (well-formed files, references, stage, text fields, font
# classes, placed bitmaps, every placement of every timeline, and against
# the tool's packed document beside the movie).
# With SWEEP_STATUS_ONLY=1 the movies are damaged ones (sweep-variants.sh):
# only the statuses, reasons and rebuilt movies are judged.
# With SWEEP_SHARE=N one movie in N is swept, every command on each: within
# each kind of movie (the first two folders below FOLDER, as corpus/avm1),
# every Nth in path order from an offset that moves on by one from kind to
# kind, and at least one of every kind. The choice depends on the paths below
# FOLDER only, so every checkout sweeps the same movies.
# SECONDS_PER_MOVIE limits the CPU time of each sweep_movie process (and of
# each program it starts); ten times as long on the clock ends a movie that
# waits without using the CPU.
#   [SWEEP_JOBS=N] [SWEEP_STATUS_ONLY=1] [SWEEP_SHARE=N] sweep-fixtures.sh SWEEP_MOVIE FOLDER [SECONDS_PER_MOVIE]
set -uo pipefail
sweep="$1"
folder="${2%/}"
limit="${3:-600}"
share="${SWEEP_SHARE:-1}"
here="$(cd "$(dirname "$0")" && pwd)"
# Shares of the movies are chosen by a hash of the path below the folder
# (sweep_movie reads SWEEP_FOLDER), so every checkout samples the same ones.
export SWEEP_FOLDER="$folder"
export sweep limit here
# A sanitizer report must not pass for a refusal (both would end with status 1).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=86"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}exitcode=86"

# The status a command of the movie ended with ("" when it did not run).
status_of() { awk -v l="$1" '$1 == l { print $2 }' "$2/status" 2>/dev/null; }
export -f status_of

one_movie() {
  local movie="$1" status=0 rc work err
  work="$(mktemp -d)"
  err="$work/stderr"
  local args=("$movie" "$work")
  [ "${SWEEP_STATUS_ONLY:-0}" = 1 ] && args+=(--status-only)
  # SIGXCPU at the limit, SIGKILL five CPU seconds later.
  timeout -k 5 $((limit * 10)) prlimit --cpu="$limit:$((limit + 5))" -- "$sweep" "${args[@]}" >"$work/report" 2>"$err"
  rc=$?
  if [ "$rc" -eq 152 ] || [ "$rc" -eq 137 ]; then
    echo "FAILED (more than $limit s of CPU time): sweep_movie $movie"
    status=1
  elif [ "$rc" -eq 124 ]; then
    echo "FAILED (still running after $((limit * 10)) s): sweep_movie $movie"
    status=1
  elif [ "$rc" -ne 0 ] && [ "$rc" -ne 1 ]; then
    echo "FAILED (status $rc): sweep_movie $movie"
    tail -n 1 "$work/report"
    grep '^sweep_movie: ' "$err" | tail -n 1
    grep -v '^sweep_movie: ' "$err" | head -c 2000
    status=1
  elif [ "$rc" -eq 1 ]; then
    cat "$work/report"
    [ -s "$work/report" ] || { echo "FAILED (status 1, nothing reported): sweep_movie $movie"; head -c 2000 "$err"; }
    status=1
  fi
  if [ "${SWEEP_STATUS_ONLY:-0}" = 1 ]; then
    rm -rf "$work"
    return $status
  fi
  if [ "$(status_of svg "$work")" = 0 ]; then
    if ! xmllint --noout "$work/m.svg" 2>"$err"; then
      echo "FAILED (not well formed): vexorin svg $movie"
      head -c 2000 "$err"
      status=1
    elif grep -v '<text ' "$work/m.svg" | grep -qE '(^|[-" ,(A-Za-z])-?(nan|inf)([" ,)]|$)'; then
      echo "FAILED (nan or inf written): vexorin svg $movie"
      status=1
    fi
  fi
  if [ "$(status_of html5 "$work")" = 0 ] &&
     ! /usr/bin/python3 "$here/../HTML5Lib/SWF2HTML5Lib/page_check.py" "$work/m.html" \
       "$(head -n 1 "$work/html5.out")" >"$err" 2>&1; then
    echo "FAILED (page does not read back): vexorin html5 $movie"
    head -c 2000 "$err"
    status=1
  fi
  if [ "$(status_of replace "$work")" = 0 ] &&
     ! /usr/bin/python3 "$here/replace_check.py" "$movie" "$work/replaced.swf" >"$err" 2>&1; then
    echo "FAILED (rewritten movie differs): vexorin replace $movie"
    head -c 2000 "$err"
    status=1
  fi
  if [ "$(status_of urls "$work")" = 0 ] &&
     ! /usr/bin/python3 "$here/urls_check.py" --listed "$work/urls.out" "$movie" >"$err" 2>&1; then
    echo "FAILED (listed addresses differ from the scan): vexorin urls $movie"
    head -c 2000 "$err"
    status=1
  fi
  # A quarter of the movies (the walk is slow under load): the movie written
  # anew from the model keeps the source's frames and rate, and defines each
  # character before it is used.
  if [ "$(status_of rebuild "$work")" = 0 ] && [ $(( $(printf '%s' "${movie#"$SWEEP_FOLDER"/}" | cksum | cut -d ' ' -f 1) % 4 )) -eq 0 ] &&
     ! /usr/bin/python3 "$here/model_walk.py" --compare "$movie" "$work/rebuilt.swf" >"$err" 2>&1; then
    echo "FAILED (rebuilt movie differs): vexorin rebuild $movie"
    head -c 2000 "$err"
    status=1
  fi
  # The resource export (the movies, krs files, byte-order marks and scripts
  # were checked by sweep_movie): images decode, sounds and videos are read by
  # ffprobe (a few a movie), the documents of the other formats are well
  # formed and its sprite pages read back (a few a movie).
  if [ "$(status_of export "$work")" = 0 ]; then
    if [ -d "$work/export/image" ] && ! /usr/bin/python3 -c '
import os, struct, sys
from PIL import Image
d = sys.argv[1]
for name in sorted(os.listdir(d))[:20]:
    path = os.path.join(d, name)
    with open(path, "rb") as f:
        head = f.read(26)
    # An image of the movie without pixels stays a bitmap without pixels,
    # which Pillow opens none of.
    if head[:2] == b"BM" and len(head) == 26 and 0 in struct.unpack("<ii", head[18:26]):
        continue
    Image.open(path).load()
' "$work/export/image" >"$err" 2>&1; then
      echo "FAILED (exported image does not decode): vexorin export $movie"
      head -c 2000 "$err"
      status=1
    fi
    while IFS= read -r f; do
      if ! ffprobe -v error "$f" >/dev/null 2>"$err"; then
        echo "FAILED (ffprobe refuses an exported file): vexorin export $movie: $f"
        head -c 500 "$err"
        status=1
      fi
    done < <(find "$work/export" -type f \( -name '*.mp3' -o -name '*.wav' -o -name '*.flv' \) | sort | head -n 5)
  fi
  if [ "$(status_of export-alt "$work")" = 0 ]; then
    if ! find "$work/export-alt" -type f -name '*.svg' -print0 | xargs -0 -r xmllint --noout >"$err" 2>&1; then
      echo "FAILED (exported document not well formed): vexorin export --shape svg $movie"
      head -c 2000 "$err"
      status=1
    fi
    while IFS= read -r f; do
      if ! /usr/bin/python3 "$here/../HTML5Lib/SWF2HTML5Lib/page_check.py" "$f" >"$err" 2>&1; then
        echo "FAILED (exported sprite page does not read back): vexorin export --sprite html $movie: $f"
        head -c 2000 "$err"
        status=1
      fi
    done < <(find "$work/export-alt/sprite" -type f -name '*.html' 2>/dev/null | sort | head -n 3)
  fi
  local label doc
  for label in fla fla-other; do
    doc="$work/m.fla"
    [ "$label" = fla-other ] && doc="$work/o.fla"
    if [ "$(status_of "$label" "$work")" = 0 ] &&
       ! /usr/bin/python3 -c 'import sys, olefile
o = olefile.OleFileIO(sys.argv[1])
missing = [n for n in ("Contents", "Page 1") if not o.exists(n)]
sys.exit("missing streams: %s" % missing if missing else 0)' "$doc" >"$err" 2>&1; then
      echo "FAILED (document does not open): vexorin $label $movie"
      head -c 2000 "$err"
      status=1
    fi
  done
  # The XFL document folder read back on its own, and against the authoring
  # tool's packed document where one lies beside the movie.
  if [ "$(status_of xfl "$work")" = 0 ] &&
     ! /usr/bin/python3 "$here/../FLAConvert/XFLLib/xfl_edges.py" sweep "$movie" "$work/m" m >"$err" 2>&1; then
    echo "FAILED (document folder does not read back): vexorin xfl $movie"
    head -c 2000 "$err"
    status=1
  fi
  # The export with static texts broken into shapes, on a tenth of the movies.
  if [ -d "$work/shapes/m" ] &&
     ! /usr/bin/python3 "$here/../FLAConvert/XFLLib/xfl_edges.py" own "$movie" "$work/shapes/m" m >"$err" 2>&1; then
    echo "FAILED (document folder does not read back): vexorin xfl --static-text-as-shapes $movie"
    head -c 2000 "$err"
    status=1
  fi
  rm -rf "$work"
  return $status
}
export -f one_movie

# The chosen movies' paths below the folder, in path order.
chosen() {
  find "$folder" -type f -iname '*.swf' -printf '%P\n' | LC_ALL=C sort |
    LC_ALL=C awk -v n="$share" '
      {
        k = split($0, part, "/")
        kind = k > 2 ? part[1] "/" part[2] : (k == 2 ? part[1] : ".")
        if (!(kind in size)) order[kinds++] = kind
        movie[kind, size[kind]++] = $0
      }
      END {
        for (g = 0; g < kinds; ++g) {
          kind = order[g]
          first = g % (size[kind] < n ? size[kind] : n)
          for (i = first; i < size[kind]; i += n) print movie[kind, i]
        }
      }'
}

all=$(find "$folder" -type f -iname '*.swf' | wc -l)
count=$(chosen | wc -l)
if [ "$count" -eq 0 ]; then
  echo "no movies under $folder; nothing to sweep"
  exit 0
fi
chosen | LC_ALL=C sort |
  xargs -d '\n' -n 1 -P "${SWEEP_JOBS:-$(nproc)}" bash -c 'one_movie "$SWEEP_FOLDER/$1"' _
rc=$?
if [ "$share" -gt 1 ]; then
  echo "$count of $all movies swept (one in $share; SWEEP_SHARE=1 sweeps them all)"
else
  echo "$count movies swept"
fi
[ "$rc" -eq 0 ]
