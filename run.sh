#!/bin/bash
# Builds the release program into build/release and starts it (under its own Xvfb when there is no display).
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRANEL_TESTS=OFF -DKESTRANEL_BENCH=OFF >/dev/null
cmake --build build/release --target kestranel
if [ -z "${DISPLAY:-}" ]; then
    exec scripts/xvfb-display.sh -s 1920x1080x24 build/release/kestranel "$@"
fi
exec build/release/kestranel "$@"
