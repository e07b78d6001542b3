#!/bin/bash
# Builds the test configuration (AddressSanitizer + UndefinedBehaviorSanitizer) into build/test,
# the fuzz targets (clang, libFuzzer) into build/fuzz, the threaded tests with ThreadSanitizer into
# build/tsan, and runs them all inside a private network namespace with loopback only.
#   usage: ./test.sh [extra ctest arguments, e.g. -L net or -R tst_ByteBuffer]
# A label or name filter that cannot select a fuzz target (all of them carry the label fuzz and are
# named fuzz_*) skips the fuzz build and run.
set -euo pipefail
cd "$(dirname "$0")"

wants_fuzz() {
    local label= unlabel= name= i=1
    while [ "$i" -le $# ]; do
        local arg=${!i} next=$((i + 1))
        case "$arg" in
            -E|--exclude-regex) i=$next ;;
            -LE|--label-exclude) unlabel=${!next:-}; i=$next ;;
            --label-exclude=*) unlabel=${arg#*=} ;;
            -LE*) unlabel=${arg#-LE} ;;
            -L|--label-regex) label=${!next:-}; i=$next ;;
            --label-regex=*) label=${arg#*=} ;;
            -L*) label=${arg#-L} ;;
            -R|--tests-regex) name=${!next:-}; i=$next ;;
            --tests-regex=*) name=${arg#*=} ;;
            -R*) name=${arg#-R} ;;
        esac
        i=$((i + 1))
    done
    if [ -n "$label" ] && ! [[ fuzz =~ $label ]]; then
        return 1
    fi
    if [ -n "$unlabel" ] && [[ fuzz =~ $unlabel ]]; then
        return 1
    fi
    if [ -n "$name" ]; then
        local f
        for f in tests/fuzz/fuzz_*.cpp; do
            [[ $(basename "$f" .cpp) =~ $name ]] && return 0
        done
        return 1
    fi
    return 0
}
fuzz=1
wants_fuzz "$@" || fuzz=

scripts/ensure-packages.sh
jobs=$(nproc)
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1" \
      -DKESTRANEL_SANITIZE=ON >/dev/null
cmake --build build/test -j "$jobs"

if [ -n "$fuzz" ]; then
    cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1" \
          -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKESTRANEL_FUZZ=ON >/dev/null
    cmake --build build/fuzz -j "$jobs"
fi

# ThreadSanitizer: only the folders of the tests labelled "threads" (tests/CMakeLists.txt) are built,
# only those tests run, and any report fails them (tests/net/tsan.supp holds the few reports inside
# Qt itself).
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1" \
      -DKESTRANEL_TSAN=ON -DKESTRANEL_BENCH=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target threaded_tests

status=0
if [ -n "$fuzz" ]; then
    scripts/netns.sh ctest --test-dir build/fuzz -j "$jobs" --output-on-failure "$@" || status=1
fi
scripts/netns.sh ctest --test-dir build/test -j "$jobs" --output-on-failure "$@" || status=1
scripts/netns.sh ctest --test-dir build/tsan -j "$jobs" --output-on-failure -L threads "$@" || status=1
exit $status
