#!/usr/bin/env bash
# The program ignores SIGXFSZ from its start, so that a save past the
# file-size limit fails with a message instead of ending the program.
# Started with the signal's default disposition, it must have set it to
# ignored within its first seconds; then it is ended again.
set -u
program="$1"
env --default-signal=XFSZ "$program" >/dev/null 2>&1 &
pid=$!
ignored=0
for _ in $(seq 1 300); do
  kill -0 "$pid" 2>/dev/null || break
  mask="$(awk '/^SigIgn:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)"
  if [ -n "$mask" ] && [ $(( (16#$mask >> 24) & 1 )) -eq 1 ]; then
    ignored=1
    break
  fi
  sleep 0.1
done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
if [ "$ignored" -ne 1 ]; then
  echo "The program did not ignore SIGXFSZ (SigIgn ${mask:-unknown})." >&2
  exit 1
fi
