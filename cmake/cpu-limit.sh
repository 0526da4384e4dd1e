#!/usr/bin/env bash
# Runs a test with a limit on the CPU time it uses (RLIMIT_CPU; each program
# it starts gets the same limit of its own), so that a busy machine makes it
# slower but never fails it. CTest's TIMEOUT, ten times as long, stays as a
# backstop for a test that waits without using the CPU.
#   cpu-limit.sh SECONDS COMMAND [ARGS...]
limit="$1"
shift
# SIGXCPU at the limit, SIGKILL five CPU seconds later.
prlimit --cpu="$limit:$((limit + 5))" -- "$@"
rc=$?
if [ "$rc" -eq 152 ] || [ "$rc" -eq 137 ]; then
  echo "cpu-limit.sh: stopped after more than $limit s of CPU time: $*" >&2
fi
exit "$rc"
