#!/bin/bash
# Builds the test configuration with clang (AddressSanitizer + UndefinedBehaviorSanitizer, and the
# fuzz targets beside the tests) into build/test and the threaded tests with ThreadSanitizer into
# build/tsan, and runs them all inside a private network namespace with loopback only. The
# ThreadSanitizer tree builds while the multi-host tests run; its log is build/tsan-build.log.
#   usage: ./test.sh [extra ctest arguments, e.g. -L net or -R tst_ByteBuffer]
# A longer fuzz run of one target: tests/fuzz/README.md.
set -euo pipefail
cd "$(dirname "$0")"

scripts/ensure-packages.sh
jobs=$(nproc)
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1

clang=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
# A tree configured with another compiler cannot be switched in place.
for tree in build/test build/tsan; do
    if [ -f "$tree/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$tree/CMakeCache.txt"; then
        rm -rf "$tree"
    fi
done
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1" "${clang[@]}" \
      -DKESTRANEL_SANITIZE=ON >/dev/null
cmake --build build/test -j "$jobs"

# ThreadSanitizer: only the tests labelled "threads" (tests/CMakeLists.txt) are built,
# only those tests run, and any report fails them (tests/net/tsan.supp holds the few reports inside
# Qt itself).
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1" "${clang[@]}" \
      -DKESTRANEL_TSAN=ON -DKESTRANEL_BENCH=OFF >/dev/null

status=0
# The single-host tests keep the cores about two-thirds busy at one test per core (many wait on
# timers and sound), so they run with one more.
scripts/netns.sh ctest --test-dir build/test -j "$((jobs + 1))" --output-on-failure -LE e2e "$@" || status=1
# The multi-host tests mostly wait on the programs' own timers, one or two at a time: the
# ThreadSanitizer tree builds meanwhile at the lowest priority, on the time they leave idle.
nice -n 19 cmake --build build/tsan -j "$jobs" --target threaded_tests > build/tsan-build.log 2>&1 &
tsan_build=$!
# An interrupted run leaves no build behind.
trap 'kill "$tsan_build" 2>/dev/null || true' EXIT
scripts/netns.sh ctest --test-dir build/test -j "$jobs" --output-on-failure -L e2e "$@" || status=1
if ! wait "$tsan_build"; then
    cat build/tsan-build.log
    exit 1
fi
trap - EXIT
scripts/netns.sh ctest --test-dir build/tsan -j "$jobs" --output-on-failure -L threads "$@" || status=1
exit $status
