#!/bin/bash
# Builds the two files as the objects of one bundle and runs the check over them.
#   usage: clash.sh CHECK_SCRIPT WORK_DIR
set -euo pipefail
here=$(dirname "$0")
objects=$2/tests/clash/CMakeFiles/tests_clash.dir/Unity
rm -rf "$2" && mkdir -p "$objects"
c++ -O0 -c "$here/first.cpp" -o "$objects/unity_0_cxx.cxx.o"
c++ -O0 -c "$here/second.cpp" -o "$objects/unity_1_cxx.cxx.o"
! python3 "$1" "$2"
