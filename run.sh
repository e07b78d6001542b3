#!/bin/bash
# Builds the release program into build/release and starts it (under its own Xvfb when there is no
# display). A start with nothing changed neither configures nor rebuilds: the build is configured
# once, and later builds run CMake again by themselves when a CMakeLists.txt or a source folder
# changes. The build runs one job per core, or KESTRANEL_JOBS jobs when that is set.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh
if [ ! -f build/release/build.ninja ]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRANEL_TESTS=OFF -DKESTRANEL_BENCH=OFF >/dev/null
fi
jobs=${KESTRANEL_JOBS:-$(nproc)}
echo "run.sh: building build/release with $jobs cores"
cmake --build build/release -j "$jobs" --target kestranel
if [ -z "${DISPLAY:-}" ]; then
    exec scripts/xvfb-display.sh -a -s 1920x1080x24 build/release/kestranel "$@"
fi
exec build/release/kestranel "$@"
