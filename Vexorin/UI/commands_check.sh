#!/usr/bin/env bash
# vexorin screenshot and vexorin window through the vexorin program: images
# ImageMagick reads at the asked size, and the exit statuses and messages.
#   commands_check.sh VEXORIN SCRATCH_FOLDER
set -euo pipefail
vexorin=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/home/Desktop" "$scratch/config" "$scratch/cache" "$scratch/data"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache" \
  XDG_DATA_HOME="$scratch/data"
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY
fail() { echo "FAIL: $*"; exit 1; }

size() { convert "$1" -format '%w %h' info:; }

"$vexorin" screenshot --out "$scratch/main.png" --size 800x600 || fail "main screenshot"
[ "$(size "$scratch/main.png")" = "800 600" ] || fail "main size $(size "$scratch/main.png")"
"$vexorin" screenshot --out "$scratch/prefs.png" --window prefs --size 640x480 || fail "prefs screenshot"
[ "$(size "$scratch/prefs.png")" = "640 480" ] || fail "prefs size $(size "$scratch/prefs.png")"
"$vexorin" screenshot --out "$scratch/splash.png" --window splash --wait 5 || fail "splash screenshot"
[ "$(size "$scratch/splash.png")" = "480 300" ] || fail "splash size $(size "$scratch/splash.png")"

# Usage errors and refusals.
status=0; "$vexorin" screenshot --out "$scratch/x.png" --window nowhere 2>/dev/null || status=$?
[ $status -eq 2 ] || fail "unknown window: status $status"
status=0; "$vexorin" screenshot 2>/dev/null || status=$?
[ $status -eq 2 ] || fail "no --out: status $status"
status=0; "$vexorin" screenshot "$scratch/missing.swf" --out "$scratch/x.png" 2>/dev/null || status=$?
[ $status -eq 1 ] || fail "missing movie: status $status"
[ ! -e "$scratch/x.png" ] || fail "a failed screenshot left a file"

status=0; message=$("$vexorin" window 2>&1) || status=$?
[ $status -eq 1 ] || fail "window without a display: status $status"
case "$message" in *screenshot*) ;; *) fail "window without a display: message '$message'" ;; esac
# The FLA-only mode: an unreadable movie, and a readable one while the
# export window has not landed.
sample="$(dirname "$0")/../../samples/sample.swf"
status=0; QT_QPA_PLATFORM=offscreen "$vexorin" window -fla "$scratch/missing.swf" 2>/dev/null || status=$?
[ $status -eq 1 ] || fail "unreadable FLA-only movie: status $status"
status=0; message=$(QT_QPA_PLATFORM=offscreen "$vexorin" window -fla "$sample" 2>&1) || status=$?
[ $status -eq 1 ] || fail "FLA-only mode: status $status"
case "$message" in *"not available yet"*) ;; *) fail "FLA-only mode: message '$message'" ;; esac
status=0; QT_QPA_PLATFORM=offscreen "$vexorin" window -fla 2>/dev/null || status=$?
[ $status -eq 2 ] || fail "-fla without a movie: status $status"

# The headless program never loads the window libraries.
if ldd "$vexorin" | grep -q 'libQt6'; then fail "vexorin links Qt"; fi
echo "ok"
