#!/bin/bash
# Builds the test configuration (AddressSanitizer + UndefinedBehaviorSanitizer) into build/test,
# the fuzz targets (clang, libFuzzer) into build/fuzz, and runs the whole suite inside a private
# network namespace with loopback only.
#   usage: ./test.sh [extra ctest arguments, e.g. -L net or -R tst_ByteBuffer]
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh
jobs=$(nproc)
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1" \
      -DKESTRANEL_SANITIZE=ON >/dev/null
cmake --build build/test -j "$jobs"

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1" \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKESTRANEL_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$jobs"

status=0
scripts/netns.sh ctest --test-dir build/fuzz -j "$jobs" --output-on-failure "$@" || status=1
scripts/netns.sh ctest --test-dir build/test -j "$jobs" --output-on-failure "$@" || status=1
exit $status
