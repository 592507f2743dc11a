#!/usr/bin/env bash
# Set up, build and start TAMRIS.
set -euo pipefail
# Without a display the program could only abort in Qt's platform plugin, and
# only after the whole set-up and build: say so before anything else.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "TAMRIS is a desktop program: run it in a desktop session, over ssh with X forwarding (ssh -X), or under xvfb-run for a look." >&2
  exit 1
fi
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTAMRIS_BENCH=OFF
cmake --build build --target tamris -j"$(nproc)"
exec build/app/tamris
