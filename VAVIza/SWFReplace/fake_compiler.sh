#!/bin/sh
# A stand-in for the outside script compilers in tests, installed under the
# compiler's name. It appends its arguments to $FAKE_LOG (its own name, then
# one argument a line, then an empty line), copies $FAKE_OUTPUT (when set) to
# where that compiler puts its output (failing when it cannot), and exits with
# $FAKE_STATUS (0).
{
  basename "$0"
  for a in "$@"; do printf '%s\n' "$a"; done
  echo
} >> "${FAKE_LOG:?}"
case "$(basename "$0")" in
  AS12C) out="$3" ;;
  *) for out in "$@"; do :; done; out="${out%.as}.swf" ;;
esac
if [ -n "${FAKE_OUTPUT:-}" ] && ! cp "$FAKE_OUTPUT" "$out" 2>/dev/null; then
  exit 1  # as a compiler without its source
fi
exit "${FAKE_STATUS:-0}"
