#!/usr/bin/env bash
# Set up, build and start TAMRIS.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTAMRIS_BENCH=OFF
cmake --build build --target tamris -j"$(nproc)"
# The program finds its help and About picture in the working directory.
cd build/app
exec ./tamris
